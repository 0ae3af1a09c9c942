#pragma once

#include "common/TIntList.h"

#include <QString>
#include <QStringList>

class IZavConfigNat;
class PluginFileChecksums;

// Registration of the host's viewer plugins in the sealed section "Security" of its
// configuration document: Security\Plugin carries the named value "Count", and each
// plugin N = 1 .. Count has Security\Plugin\PlugN with its "PluginName", its "PluginID"
// (CRC-32 of its program file) and, for a Java plugin, the values of its information
// document below "JavaViewerPlugin". Every change of the section renews its seals.

// Whether a staged file (path relative to the staging folder) is a viewer plugin
// archive: lowered in A-Z it starts with "halvren_plugin_", has the extension "jar" and
// does not end with "_translations.jar". The prefix test covers the whole relative
// path, so an archive in a subfolder is none.
bool IsPluginArchive(const QString &relativePath);

// Renews both seals of the section "Security" (seal key "Security\Pruefsumme").
void SealSecuritySection(IZavConfigNat &configuration);
// The same on a failure path, where the failure being handled must propagate: an error
// of the seal itself is dropped.
void SealSecuritySectionAfterFailure(IZavConfigNat &configuration) noexcept;

// Renews the registration of every already registered plugin among stagedFiles (paths
// relative to stagingFolder, copied into hostFolder): a plugin archive whose information
// document names a registered plugin ("ClassicPluginName", with "SecurityPlugin" set)
// replaces that plugin's Java values; any other staged file whose name without its
// extension is a registered plugin's name (exact letter case) gives that plugin the
// CRC-32 of its installed copy as PluginID. Later staged files win. Archives are read
// from the staged copy; a plugin that is not registered is never added. Runs inside the
// caller's change bracket (one is opened for its own writes) and leaves the section
// sealed.
void RegisterViewerPlugins(IZavConfigNat &configuration, const QString &hostFolder, const QString &stagingFolder,
                           const QStringList &stagedFiles);

// RegisterViewerPlugins without its closing reseal, for a caller that changes the
// section further and reseals once at the end: true when a registration changed, so that
// the section's seal is due. Must run inside a change bracket. When it fails part way,
// the changes made so far are resealed before the failure propagates. The checksums of
// the installed files come from checksums, which may have begun reading them ahead
// (InstalledPluginFiles).
bool RenewViewerPluginRegistrations(IZavConfigNat &configuration, const QString &hostFolder,
                                    const QString &stagingFolder, const QStringList &stagedFiles,
                                    PluginFileChecksums &checksums);

// The installed copies of stagedFiles in hostFolder, in list order: the files whose
// checksums a registration pass may need, before the registered plugins are known.
QStringList InstalledPluginFiles(const QString &hostFolder, const QStringList &stagedFiles);

// The key Security\Plugin\PlugN of the plugin named pluginName (exact match; the first
// of several). For a name not registered: the key after the last entry, and with
// addWhenMissing that entry is made: Count raised by one and the name written (an
// unregistered leftover at that key is cleared first, so that the new plugin does not
// inherit another one's identifier).
QString FindPluginKey(IZavConfigNat &configuration, const QString &pluginName, bool addWhenMissing);

// Writes the CRC-32 of filePath (empty: the program folder's pluginName + ".dll") as
// the PluginID of pluginName, 32 upper-case hexadecimal digits, registering the plugin
// when it is not yet, and renews the seal. False, writing nothing, when the file does
// not exist or cannot be read.
bool RegisterPluginFile(IZavConfigNat &configuration, const QString &pluginName, const QString &filePath);

// Replaces the Java values of pluginName (registering the plugin when it is not yet):
// everything below its "JavaViewerPlugin" goes, then each value is stored there by name
// with its type, and the seal is renewed. A value whose name cannot be a key of the
// document is left out.
void StoreJavaViewerPluginInfo(IZavConfigNat &configuration, const QString &pluginName, const QStringList &names,
                               const QStringList &values, const TIntList &types);
