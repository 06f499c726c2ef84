#pragma once

#include "data/Connection.h" // Query.h needs Connection complete
#include "data/Query.h"

#include <QObject>
#include <QPointer>

namespace toolkit {

// Connects data-aware controls to a query: they show its current row and
// follow it as it opens, closes, moves and changes.
class DataSource : public QObject {
    Q_OBJECT
public:
    explicit DataSource(QObject *parent = nullptr);

    void setDataSet(data::Query *query); // nullptr unbinds
    data::Query *dataSet() const { return m_query; }
    bool isActive() const { return m_query && m_query->isActive(); }

signals:
    void dataSetChanged();                 // bound to another query, opened or closed
    void currentRowChanged(int row);
    void valueChanged(int row, int column);
    void rowsChanged();
    void stateChanged();

private:
    QPointer<data::Query> m_query;
    QList<QMetaObject::Connection> m_links;
};

// Puts the current row of the query into editing, as a data-aware control
// does before it writes: a row already being edited or inserted stays so; an
// empty result gets a new row. Throws DataError (no update plan, closed).
void editCurrentRow(data::Query &query);

} // namespace toolkit
