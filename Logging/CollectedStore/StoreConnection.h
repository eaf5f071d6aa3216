#pragma once

// One connection to the store (a PostgreSQL database), opened from a connection string in
// libpq's forms ("host=/run/postgresql dbname=hvx", "postgresql://reader@db/hvx"). Owns it and
// closes it when destroyed. Not for use by two threads at once.

#include <memory>
#include <string>

#include "Util/Result.h"

struct pg_conn;

namespace HVX::Logging::CollectedStore {

class StoreConnection {
public:
    StoreConnection();
    ~StoreConnection();
    StoreConnection(const StoreConnection&) = delete;
    StoreConnection& operator=(const StoreConnection&) = delete;

    // Success, or why it cannot be opened ("cannot connect to the store: <libpq's words>").
    HVX::Util::Status Open(const std::string& connection);
    bool IsOpen() const { return m_Connection != nullptr; }
    // The libpq connection, for the readers in this folder; null before Open succeeded.
    pg_conn* Native() const { return m_Connection; }
    // libpq's last message, without its final line feed.
    std::string LastError() const;

private:
    pg_conn* m_Connection = nullptr;
};

} // namespace HVX::Logging::CollectedStore
