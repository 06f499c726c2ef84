#pragma once

#include "data/DataError.h"
#include "data/Driver.h"
#include "data/ResultSet.h"
#include "data/embedded/EmbeddedDriver.h"

#include <sqlite3.h>

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>
#include <string>
#include <vector>

namespace enginetest {

using Cell = std::optional<std::string>;
using Row = std::vector<Cell>;

// Collects everything a batch produces.
struct Collect : data::ResultSink {
    struct Result {
        std::vector<data::ColumnInfo> columns;
        std::vector<Row> rows;
    };
    std::vector<Result> results;
    std::vector<qint64> counts;

    void beginResult(const std::vector<data::ColumnInfo> &columns) override { results.push_back({columns, {}}); }
    void addRow(const data::CellView *cells, int count) override
    {
        Row row;
        for (int i = 0; i < count; ++i)
            row.push_back(cells[i].isNull ? Cell() : Cell(std::string(cells[i].text())));
        results.back().rows.push_back(std::move(row));
    }
    void endResult() override {}
    void rowsAffected(qint64 n) override { counts.push_back(n); }

    const Result &last() const { return results.back(); }
    QStringList names() const
    {
        QStringList n;
        for (const auto &c : last().columns)
            n << c.name;
        return n;
    }
    // The last result as text: cells joined by ",", rows by ";", nulls as "NULL".
    QString table() const
    {
        QStringList rows;
        for (const Row &r : last().rows) {
            QStringList cells;
            for (const Cell &cell : r)
                cells << (cell ? QString::fromStdString(*cell) : QStringLiteral("NULL"));
            rows << cells.join(QLatin1Char(','));
        }
        return rows.join(QLatin1Char(';'));
    }
    // One column of the last result, nulls as "NULL".
    QStringList column(int c) const
    {
        QStringList out;
        for (const Row &r : last().rows)
            out << (r[std::size_t(c)] ? QString::fromStdString(*r[std::size_t(c)]) : QStringLiteral("NULL"));
        return out;
    }
};

// Writes a SQLite file with plain SQL, as any SQLite tool would.
inline void writeSqlite(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    char *err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        const std::string msg = err ? err : "?";
        sqlite3_free(err);
        sqlite3_close(db);
        throw std::runtime_error(msg);
    }
    sqlite3_close(db);
}

// A folder of small databases with the shapes the windows read.
struct Folder {
    QTemporaryDir dir;
    QString path() const { return dir.path(); }

    Folder()
    {
        writeSqlite(path() + QStringLiteral("/RNQSYS.sqlite"), R"SQL(
            CREATE TABLE RNQMB (MB001 TEXT, MB002 TEXT, MB003 TEXT);
            INSERT INTO RNQMB VALUES ('A01  ', '總公司', 'x'), ('Vostra', 'Vostra''s', 'y'), ('B02', '分公司', 'z');
            CREATE TABLE ADMMD (MD001 TEXT, MD002 TEXT, MD003 TEXT, MD004 TEXT);
            INSERT INTO ADMMD VALUES ('KVTMF,KVTMC', '1', ' MF001 ', '主件品號'),
                                     ('KVTMF,KVTMC', '2', 'MF008', '生效日期'),
                                     ('OTHER', '3', 'X', 'Y');
        )SQL");
        const char *company = R"SQL(
            CREATE TABLE KVTMF (MF001 TEXT, MF002 TEXT, MF003 TEXT, MF004 TEXT, MF005 TEXT, MF006 TEXT, MF007 TEXT, MF008 TEXT);
            INSERT INTO KVTMF VALUES
              ('HXT-R4415', '100', '1', '20240105', 'DOC1', 'r1', '1', '20240101'),
              ('HXT-R4415', '100', '2', '20240301', 'DOC2', 'r2', '2', '20240301'),
              ('P-100   ', '50', '1', '20230101', 'D3', '', '3', '20230101'),
              ('p-101', '10', '1', '2023', 'D4', NULL, '4', '20230201'),
              ('NOITEM', '1', '1', '2023', 'D5', '', '1', '20230101'),
              ('O''BRIEN', '1', '1', '2023', 'D6', '', '2', '20230101');
            CREATE TABLE KVTMC (MC001 TEXT, MC002 TEXT, MC003 TEXT, MC004 TEXT, MC005 TEXT, MC006 TEXT);
            INSERT INTO KVTMC VALUES
              ('HXT-R4415', '主機', '規格A', 'PCS', 'M', 'Y'),
              ('P-100', '零件', 'S', 'PCS', 'P', 'N'),
              ('P-101', '零件二', 'S', 'PCS', 'P', 'y'),
              ('O''BRIEN', '人名', 'S', 'PCS', 'P', 'n'),
              ('C-1', '元件一', 'S1', 'PCS', 'P', 'Y'),
              ('C-2', '元件二', 'S2', 'KG', 'P', NULL);
            CREATE TABLE KVTMG (MG001 TEXT, MG002 TEXT, MG003 TEXT, MG004 TEXT, MG005 TEXT, MG006 TEXT, MG007 TEXT, MG008 TEXT, MG009 TEXT);
            INSERT INTO KVTMG VALUES
              ('HXT-R4415', 'C-2', '2', '0', '2', '20240101', '20991231', 'b', '20240101'),
              ('HXT-R4415', 'C-1', '1', '0', '1', '20240101', '20991231', 'a', '20240101'),
              ('HXT-R4415', 'MISSING', '1', '0', '1', '20240101', '20991231', 'm', '20240101'),
              ('HXT-R4415', 'C-1', '3', '0', '3', '20240301', '20991231', 'c', '20240301'),
              ('P-100', 'C-2', '5', '0', '5', '20230101', '20991231', 'd', '20230101');
        )SQL";
        writeSqlite(path() + QStringLiteral("/A01.sqlite"), company);
        writeSqlite(path() + QStringLiteral("/Vostra.sqlite"), R"SQL(
            CREATE TABLE KVTMF (MF001 TEXT, MF002 TEXT, MF003 TEXT, MF004 TEXT, MF005 TEXT, MF006 TEXT, MF007 TEXT, MF008 TEXT);
            CREATE TABLE KVTMC (MC001 TEXT, MC002 TEXT, MC003 TEXT, MC004 TEXT, MC005 TEXT, MC006 TEXT);
            INSERT INTO KVTMC VALUES ('V-1', 'Vostra item', 'S', 'PCS', 'P', 'Y');
        )SQL");
    }

    std::unique_ptr<data::Driver> open(const QString &database) const
    {
        auto d = data::createEmbeddedDriver();
        data::ConnectParams p;
        p.dataSource = path();
        p.database = database;
        d->open(p);
        return d;
    }
};

// Lines joined as a query sends them.
inline QString lines(const QStringList &l)
{
    return l.join(QStringLiteral("\r\n"));
}

} // namespace enginetest
