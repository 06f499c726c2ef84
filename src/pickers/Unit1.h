#pragma once

#include "toolkit/Form.h"

// The date picker.
class TFQKVTDATE : public toolkit::Form {
    Q_OBJECT
public:
    explicit TFQKVTDATE(QWidget *parent = nullptr);
    ~TFQKVTDATE() override;
};

extern TFQKVTDATE *FQKVTDATE;
