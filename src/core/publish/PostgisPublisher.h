#pragma once

#include <QString>
#include <functional>
#include <memory>

namespace cartolin {

// Publishes finished shapefiles as tables of a PostGIS database: each shape becomes the table
// "schema"."name" with the .dbf's fields (same names, types and widths), a point geometry in the
// shape's coordinate system, a unique id (gid) and a spatial index. A shape's rows are streamed
// (binary COPY, record by record) into a table under a temporary name, which replaces the earlier
// table in the same transaction: readers see the old table or the new one, and a failure leaves
// the old one as it was. One connection serves every shape of a run.
class PostgisPublisher {
  public:
    // uri: postgresql://...; the password, when any, from the URI, PGPASSWORD or the password file.
    explicit PostgisPublisher(const QString& uri, const QString& schema = QStringLiteral("cartolin"));
    ~PostgisPublisher();
    PostgisPublisher(const PostgisPublisher&) = delete;
    PostgisPublisher& operator=(const PostgisPublisher&) = delete;

    // Connects, checks that the database has PostGIS and makes the schema when it is missing.
    // Publish() does it when it has not been done. Throws Error with the server's reason.
    void connect();

    // Publishes the shapefile whose parts are shpPath and dbfPath as the table `name`, its points
    // in the system of srid (0: unknown). Throws Error naming the shape, the target and the reason.
    void publish(const QString& name, const QString& shpPath, const QString& dbfPath, int srid);

    // "postgresql://user@host:port/db schema cartolin", without a password.
    QString target() const;
    // The connection as a map file may name it: its parameters without a password, which
    // MapServer's libpq takes from the password file or a connection service.
    QString passwordlessConnection() const;
    const QString& schema() const { return schema_; }

    // How long the swap waits for readers that hold the earlier table (default 60 s).
    void setLockWaitMilliseconds(int milliseconds) { lockWaitMilliseconds_ = milliseconds; }
    // Called after each record is queued for the server, with its number from 1 (progress, tests).
    void setRecordObserver(std::function<void(int)> observer) { recordObserver_ = std::move(observer); }

  private:
    struct Connection;
    QString uri_;
    QString schema_;
    int lockWaitMilliseconds_ = 60000;
    std::function<void(int)> recordObserver_;
    std::unique_ptr<Connection> connection_;
};

} // namespace cartolin
