#pragma once

#include <QString>
#include <QWidget>
#include <functional>

// The company's window base: every window of the program uses the interface font, and
// a caption reads back without a leading "DEBUG - ".
//
// Creation runs in two steps, as the window's components must exist before its
// creation handlers run: the concrete window's constructor builds its components and
// then calls DoCreate() as its last step. DoCreate runs OnCreate; the bases above add
// their own steps after it (TZavLicMainForm: language plugins, settings document,
// language, translation).
class THVForm : public QWidget
{
    Q_OBJECT
public:
    explicit THVForm(QWidget *owner = nullptr, Qt::WindowFlags flags = Qt::Window);

    // The window title without a leading "DEBUG - ".
    QString Caption() const;
    void SetCaption(const QString &caption);

    // The window's creation and show handlers.
    std::function<void()> OnCreate;
    std::function<void()> OnShow;

protected:
    virtual void DoCreate();
    // Runs OnShow; called each time the window is shown.
    virtual void DoShow();
    void showEvent(QShowEvent *event) override;
};
