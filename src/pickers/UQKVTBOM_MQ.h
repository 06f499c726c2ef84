#pragma once

#include "toolkit/Form.h"

// The bonded item list.
class TFQKVBOM_MQ : public toolkit::Form {
    Q_OBJECT
public:
    explicit TFQKVBOM_MQ(QWidget *parent = nullptr);
    ~TFQKVBOM_MQ() override;
};

extern TFQKVBOM_MQ *FQKVBOM_MQ;
