#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

namespace cartolin {

// A column of a published table, made from one field of a .dbf table.
struct TableColumn {
    QString name;       // the .dbf field's name, as it is
    char dbaseType = 0; // 'C', 'N', 'F', 'D' or 'L' (anything else is kept as text)
    int width = 0;
    int decimals = 0;
    // Its PostgreSQL type: numeric(w,d) for numbers (exactly the digits the table holds, as
    // ogr2ogr gives them), varchar(w) for text, date for dates.
    QString sqlType() const;
};

// Rows in PostgreSQL's binary COPY format: the header, each row's fields, the trailer. Values
// arrive as the .dbf holds them (text in the table's code page) and are encoded for the server.
class BinaryCopyRows {
  public:
    BinaryCopyRows();
    // Starts a row of fieldCount fields.
    void beginRow(int fieldCount);
    void addNull();
    void addInteger(qint32 value);
    // A point as EWKB, its coordinate system's SRID inside (0: none).
    void addPoint(double x, double y, int srid);
    // A .dbf value of column: the field's raw text (blank, or a number of '*': NULL). Throws Error when a
    // number or a date cannot be read.
    void addValue(const TableColumn& column, QByteArrayView raw);
    void finish(); // the trailer
    // The bytes made so far; take() empties them.
    const QByteArray& bytes() const { return bytes_; }
    QByteArray take();

  private:
    void addNumeric(QByteArrayView text);
    void addDate(QByteArrayView text);
    QByteArray bytes_;
};

} // namespace cartolin
