#include "DataSource.h"

#include "data/DataError.h"

namespace toolkit {

DataSource::DataSource(QObject *parent) : QObject(parent) {}

void DataSource::setDataSet(data::Query *query)
{
    if (m_query == query)
        return;
    for (const auto &link : std::as_const(m_links))
        disconnect(link);
    m_links.clear();
    m_query = query;
    if (query) {
        m_links << connect(query, &data::Query::opened, this, &DataSource::dataSetChanged)
                << connect(query, &data::Query::closed, this, &DataSource::dataSetChanged)
                << connect(query, &data::Query::currentRowChanged, this, &DataSource::currentRowChanged)
                << connect(query, &data::Query::valueChanged, this, &DataSource::valueChanged)
                << connect(query, &data::Query::rowsChanged, this, &DataSource::rowsChanged)
                << connect(query, &data::Query::stateChanged, this, [this] { emit stateChanged(); })
                << connect(query, &QObject::destroyed, this, [this] {
                       m_links.clear();
                       emit dataSetChanged();
                   });
    }
    emit dataSetChanged();
}

} // namespace toolkit

namespace toolkit {

void editCurrentRow(data::Query &query)
{
    using State = data::Query::State;
    if (query.state() == State::Edit || query.state() == State::Insert)
        return;
    if (!query.isActive())
        throw data::DataError(QStringLiteral("Cannot perform this operation on a closed dataset"));
    if (query.isEmpty())
        query.append();
    else
        query.edit();
}

} // namespace toolkit
