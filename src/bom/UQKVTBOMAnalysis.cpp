// The way from the detail page to the BOM analysis window and back.

#include "UQKVTBOM.h"

#include "analysiswindow/UQKVTBOM_A.h"
#include "toolkit/GridActions.h"
#include "toolkit/Guard.h"

#include <QAction>

void TFQKVTBOM::createAnalysisCommand()
{
    // In the context menus of the panel and the grid, so the fixed layout
    // gains no control.
    auto *action = new QAction(QStringLiteral("BOM 分析（多階展開、反查用途、保稅料件耗用）…"), this);
    action->setObjectName(QStringLiteral("ActionAnalysis"));
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));
    action->setShortcutContext(Qt::WindowShortcut);
    connect(action, &QAction::triggered, this, toolkit::guarded([this] { AnalysisCommandClick(); }));
    addAction(action);
    Panel3->setContextMenuPolicy(Qt::ActionsContextMenu);
    Panel3->addAction(action);
    DBGrid1->actions()->addWindowActions({action});
}

void TFQKVTBOM::AnalysisCommandClick()
{
    // Made on first use, so that it costs the start-up nothing.
    if (!FQKVTBOM_A)
        toolkit::runGuarded([] { FQKVTBOM_A = new TFQKVTBOM_A(nullptr); });
    if (!FQKVTBOM_A)
        return;
    // The header of the lines shown, else the one last asked for.
    if (!m_shownItem.isEmpty())
        FQKVTBOM_A->showFor(m_shownItem, m_shownDate);
    else
        FQKVTBOM_A->showFor(SelectedItem, SelectedDate);
}

void TFQKVTBOM::openDetail(const QString &item, const QString &date)
{
    showForm();
    PageControl1->setCurrentWidget(TabSheet1);
    showDetail(item, date);
}

QString TFQKVTBOM::companyName() const
{
    return DBLookupComboBox1->currentText();
}
