#pragma once

#include "toolkit/Dialogs.h"

#include <QList>
#include <QString>

// Stands in for the program's message boxes while it lives: records what
// would have been shown and answers confirmations with a set value.
class RecordingPresenter : public toolkit::MessagePresenter {
public:
    enum class Kind { Message, Error, Confirm };
    struct Shown {
        Kind kind;
        QString text;
        bool operator==(const Shown &) const = default;
    };

    RecordingPresenter() { toolkit::setMessagePresenter(this); }
    ~RecordingPresenter() override { toolkit::setMessagePresenter(nullptr); }
    RecordingPresenter(const RecordingPresenter &) = delete;
    RecordingPresenter &operator=(const RecordingPresenter &) = delete;

    void showMessage(const QString &text) override { shown.append({Kind::Message, text}); }
    void showError(const QString &text) override { shown.append({Kind::Error, text}); }
    bool confirm(const QString &text) override
    {
        shown.append({Kind::Confirm, text});
        return confirmAnswer;
    }

    QStringList texts(Kind kind) const
    {
        QStringList out;
        for (const Shown &s : shown)
            if (s.kind == kind)
                out << s.text;
        return out;
    }
    QStringList errors() const { return texts(Kind::Error); }
    QStringList messages() const { return texts(Kind::Message); }
    void clear() { shown.clear(); }

    QList<Shown> shown;
    bool confirmAnswer = true;
};
