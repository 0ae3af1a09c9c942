#pragma once

#include "config/TZavConfigNat.h"
#include "platform/files/TempNames.h"
#include "support/TestSupport.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <ostream>
#include <zip.h>
#include <zlib.h>

// Readable QString values in test failure messages.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

// Fixtures of the configuration refresh and plugin registration tests: plugin archives
// built with libzip, information documents, host configuration documents.
namespace plugintest {

// The PluginID text of bytes: their CRC-32 as 32 upper-case hexadecimal digits.
inline QString Crc(const QByteArray &bytes)
{
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef *>(bytes.constData()), uInt(bytes.size()));
    return QStringLiteral("%1").arg(crc, 32, 16, QLatin1Char('0')).toUpper();
}

// How KeySnapshot shows a string value.
inline QString S(const QString &text)
{
    return QStringLiteral("0:") + text;
}

inline const QString kInfoEntry = QStringLiteral("META-INF/halvren_plugin_info.xml");

struct ZipEntry
{
    QString name;
    QByteArray data;
    bool stored = false; // kept uncompressed, so a test can find and change its bytes
};

// Writes a zip archive of entries; with encryption, every entry is encrypted.
inline void WriteZip(const QString &path, const QList<ZipEntry> &entries, zip_uint16_t encryption = ZIP_EM_NONE)
{
    QFile::remove(path);
    QDir().mkpath(QFileInfo(path).absolutePath());
    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr) << "zip_open " << error;
    for (const ZipEntry &entry : entries) {
        // libzip reads the buffer when the archive is closed: it must live until then.
        zip_source_t *source = zip_source_buffer(archive, entry.data.constData(), zip_uint64_t(entry.data.size()), 0);
        const zip_int64_t index = zip_file_add(archive, entry.name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
        ASSERT_GE(index, 0) << zip_strerror(archive);
        zip_set_file_compression(archive, zip_uint64_t(index), entry.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
        if (encryption != ZIP_EM_NONE) {
            ASSERT_EQ(zip_file_set_encryption(archive, zip_uint64_t(index), encryption, "secret"), 0);
        }
    }
    ASSERT_EQ(zip_close(archive), 0) << zip_strerror(archive);
}

// A plugin information document: "SecurityPlugin" (when securityPlugin is set, as
// "bTrue"), "ClassicPluginName" (when classicName is not null) and further children
// given as element name -> element text (type letter included).
inline QByteArray InfoDocument(const QString &classicName, bool securityPlugin,
                               const QList<QPair<QString, QString>> &children = {})
{
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<HALVREN Version=\"1.1\">\r\n");
    if (securityPlugin)
        xml += QStringLiteral("<SecurityPlugin>bTrue</SecurityPlugin>\r\n");
    if (!classicName.isNull())
        xml += QStringLiteral("<ClassicPluginName>s%1</ClassicPluginName>\r\n").arg(classicName.toHtmlEscaped());
    for (const auto &[name, text] : children)
        xml += QStringLiteral("<%1>%2</%1>\r\n").arg(name, text.toHtmlEscaped());
    xml += QStringLiteral("</HALVREN>\r\n");
    return xml.toUtf8();
}

// A host configuration document with a comment, a value outside "Security", the update
// list (its list text, "l" first) and the registered plugins: Count = pluginCount, and
// for each name of plugins an element PlugN holding the name and the PluginID "sOLD".
inline QByteArray HostDocument(const QStringList &plugins, const QString &pluginCount,
                               const QString &updateList = QStringLiteral("ls10|s9"))
{
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                                 "<HALVREN Version=\"1.1\">\r\n"
                                 "<!-- settings of the catalogue -->\r\n"
                                 "<TARVIK>\r\n<Update>\r\n<UpdateList>%1</UpdateList>\r\n</Update>\r\n"
                                 "<Viewer Mode=\"3\">sParts &amp; more</Viewer>\r\n</TARVIK>\r\n"
                                 "<Security>\r\n<Plugin Count=\"%2\">\r\n")
                      .arg(updateList.toHtmlEscaped(), pluginCount.toHtmlEscaped());
    for (qsizetype i = 0; i < plugins.size(); ++i)
        xml += QStringLiteral("<Plug%1>\r\n<PluginName>s%2</PluginName>\r\n<PluginID>sOLD</PluginID>\r\n</Plug%1>\r\n")
                   .arg(i + 1)
                   .arg(plugins[i].toHtmlEscaped());
    xml += QStringLiteral("</Plugin>\r\n</Security>\r\n</HALVREN>\r\n");
    return xml.toUtf8();
}

inline QByteArray HostDocument(const QStringList &plugins)
{
    return HostDocument(plugins, QString::number(plugins.size()));
}

// Every element of a document file: key path -> its text (type letter included) and
// its attributes, as the store reads them.
inline QMap<QString, QString> KeySnapshot(const QString &path)
{
    TZavConfigNat reader;
    QMap<QString, QString> snapshot;
    if (!reader.LoadFromFile(path, false))
        return snapshot;
    QStringList keys;
    reader.ReadAllSubKeys(QString(), keys);
    for (const QString &key : std::as_const(keys)) {
        int type = -1;
        QString payload;
        QString text = reader.ReadRawData(key, type, payload) ? QString::number(type) + QLatin1Char(':') + payload
                                                              : QString();
        QStringList attributes;
        reader.ReadValues(key, attributes);
        if (!attributes.isEmpty())
            text += QStringLiteral(" [") + attributes.join(QLatin1Char(' ')) + QLatin1Char(']');
        snapshot.insert(key, text);
    }
    return snapshot;
}

// Whether both seals of "Security" fit the section: "PruefsummeINET" as the store
// verifies it, and "Pruefsumme" computed anew against the stored value.
inline bool SealsFit(IZavConfigNat &config)
{
    return config.VerifySeal(QStringLiteral("Security"))
        && config.ReadString(QStringLiteral("Security\\Pruefsumme"), QString()) == config.ComputeSeal(QStringLiteral("Security"), 0);
}

inline bool SealsFit(const QString &path)
{
    TZavConfigNat reader;
    return reader.LoadFromFile(path, false) && SealsFit(reader);
}

// The same bytes compressed as gzip does.
inline QByteArray Gzip(const QByteArray &data)
{
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
    QByteArray out(qsizetype(deflateBound(&stream, uLong(data.size()))) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}

// A host folder with the configuration document's path, a staging folder beside it, and
// a temporary folder of the test's own (TMPDIR), so that a test can tell that nothing was
// left there.
class HostFolderTest : public ::testing::Test
{
protected:
    testsupport::TempFolder root;
    QString host = root.File(QStringLiteral("host"));
    QString stage = root.File(QStringLiteral("stage"));
    QString temp = root.File(QStringLiteral("tmp"));
    QString document = host + QStringLiteral("/Zav.hvk");
    testsupport::EnvGuard tmpdir{"TMPDIR", QFile::encodeName(root.File(QStringLiteral("tmp")))};

    void SetUp() override
    {
        QDir().mkpath(temp);
        QDir().mkpath(host);
        QDir().mkpath(stage);
        ForgetTempFolder();
    }
    void TearDown() override { ForgetTempFolder(); }

    QStringList TempContent() const
    {
        return QDir(temp).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
};

} // namespace plugintest
