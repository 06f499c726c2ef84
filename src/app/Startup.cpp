#include "Startup.h"

#include "analysiswindow/UQKVTBOM_A.h"
#include "bom/UQKVTBOM.h"
#include "pickers/UQKVTBOM_MQ.h"
#include "pickers/Unit1.h"
#include "search/UQKVTBOM_Q.h"
#include "toolkit/Guard.h"

void createForms()
{
    // Each window sets its own reference when it is created; assigning here
    // as well keeps the reference valid if a constructor did not.
    toolkit::runGuarded([] { FQKVTBOM = new TFQKVTBOM(nullptr); });
    toolkit::runGuarded([] { FQKVTDATE = new TFQKVTDATE(nullptr); });
    toolkit::runGuarded([] { FQKVTBOM_Q = new TFQKVTBOM_Q(nullptr); });
    toolkit::runGuarded([] { FQKVBOM_MQ = new TFQKVBOM_MQ(nullptr); });
    // The BOM analysis window beside the four is made when first opened.
}

void destroyForms()
{
    // Reverse order: the item list and the analysis run on the BOM window's connection.
    delete FQKVTBOM_A;
    FQKVTBOM_A = nullptr;
    delete FQKVBOM_MQ;
    FQKVBOM_MQ = nullptr;
    delete FQKVTBOM_Q;
    FQKVTBOM_Q = nullptr;
    delete FQKVTDATE;
    FQKVTDATE = nullptr;
    delete FQKVTBOM;
    FQKVTBOM = nullptr;
}
