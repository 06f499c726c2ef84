#include "Dialogs.h"

#include <QApplication>
#include <QMessageBox>

namespace toolkit {

namespace {

class MessageBoxPresenter : public MessagePresenter {
public:
    void showMessage(const QString &text) override
    {
        QMessageBox box(QMessageBox::NoIcon, ApplicationTitle, text, QMessageBox::Ok,
                        QApplication::activeWindow());
        box.exec();
    }
    void showError(const QString &text) override
    {
        QMessageBox box(QMessageBox::Critical, ApplicationTitle, text, QMessageBox::Ok,
                        QApplication::activeWindow());
        box.exec();
    }
    bool confirm(const QString &text) override
    {
        QMessageBox box(QMessageBox::Question, ApplicationTitle, text,
                        QMessageBox::Ok | QMessageBox::Cancel, QApplication::activeWindow());
        box.setDefaultButton(QMessageBox::Ok);
        return box.exec() == QMessageBox::Ok;
    }
};

MessagePresenter *g_presenter = nullptr;

} // namespace

void setMessagePresenter(MessagePresenter *presenter) { g_presenter = presenter; }

MessagePresenter &messagePresenter()
{
    static MessageBoxPresenter real;
    return g_presenter ? *g_presenter : real;
}

void ShowMessage(const QString &text) { messagePresenter().showMessage(text); }

void ShowErrorReport(const QString &text) { messagePresenter().showError(errorReportText(text)); }

QString errorReportText(const QString &text)
{
    // The full stop goes after any last character whose code is above that
    // of "."; an empty text stays empty.
    if (!text.isEmpty() && text.back().unicode() > u'.')
        return text + u'.';
    return text;
}

} // namespace toolkit
