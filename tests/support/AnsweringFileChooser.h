#pragma once

// The save dialog replaced while it lives: every question gets `answer`
// ("" cancels), and the suggested paths and filters asked with are kept.

#include "toolkit/GridActions.h"

#include <QString>
#include <QStringList>

namespace testsupport {

class AnsweringFileChooser : public toolkit::FileChooser {
public:
    AnsweringFileChooser() { toolkit::setFileChooser(this); }
    ~AnsweringFileChooser() override { toolkit::setFileChooser(nullptr); }
    AnsweringFileChooser(const AnsweringFileChooser &) = delete;
    AnsweringFileChooser &operator=(const AnsweringFileChooser &) = delete;

    QString saveFileName(QWidget *, const QString &, const QString &suggested, const QString &filter) override
    {
        suggestions << suggested;
        filters << filter;
        return answer;
    }

    QString answer;
    QStringList suggestions, filters;
};

} // namespace testsupport
