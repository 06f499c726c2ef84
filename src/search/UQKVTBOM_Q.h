#pragma once

#include "toolkit/Form.h"

// The search dialog.
class TFQKVTBOM_Q : public toolkit::Form {
    Q_OBJECT
public:
    explicit TFQKVTBOM_Q(QWidget *parent = nullptr);
    ~TFQKVTBOM_Q() override;

    QString Condition;
};

extern TFQKVTBOM_Q *FQKVTBOM_Q;
