#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace pickers {

// The bonded item list's statement. Its first line moves the company
// connection's current database to A01: the list always shows A01's items,
// and statements run on that connection afterwards read A01 too until the
// connection is next opened.
QStringList itemListStatement();

struct ItemListColumn {
    QString fieldName;
    QString title;
};
// The six columns of the item list, by position.
QList<ItemListColumn> itemListLayout();

} // namespace pickers
