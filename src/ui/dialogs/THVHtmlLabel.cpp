#include "ui/dialogs/THVHtmlLabel.h"

THVHtmlLabel::THVHtmlLabel(const QFont &font, QWidget *parent) : QTextBrowser(parent)
{
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setLineWrapMode(QTextEdit::WidgetWidth);
    // Wrap at word boundaries, or anywhere when a word is wider than the line.
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document()->setDocumentMargin(0);
    document()->setDefaultFont(font);
    setFont(font);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QTextBrowser { background: transparent; }"));
}

QString THVHtmlLabel::AccessibleText() const
{
    // toRawText keeps what the document holds; paragraph and line separators become
    // line breaks, non-breaking blanks ordinary ones.
    QString text = document()->toRawText();
    for (QChar &c : text) {
        if (c == QChar::Nbsp)
            c = QLatin1Char(' ');
        else if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
            c = QLatin1Char('\n');
    }
    return text;
}
