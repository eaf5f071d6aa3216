/*
 * Opens, holds and closes one libpq connection, keeping m_Connection null unless the last Open
 * succeeded, which IsOpen and Native rely on.
 */
#include "Logging/CollectedStore/StoreConnection.h"

#include <libpq-fe.h>

namespace HVX::Logging::CollectedStore {

StoreConnection::StoreConnection() = default;

StoreConnection::~StoreConnection()
{
    if (m_Connection != nullptr) PQfinish(m_Connection);
}

std::string StoreConnection::LastError() const
{
    if (m_Connection == nullptr) return "not connected";
    std::string message = PQerrorMessage(m_Connection);
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
    return message;
}

HVX::Util::Status StoreConnection::Open(const std::string& connection)
{
    static const char* const Context = "cannot connect to the store";
    // Closed before the new attempt, so a failed reopening leaves no connection at all.
    if (m_Connection != nullptr) {
        PQfinish(m_Connection);
        m_Connection = nullptr;
    }
    PGconn* conn = PQconnectdb(connection.c_str());
    if (conn == nullptr) {
        return HVX::Util::Failure::Because(Context, "out of memory");
    }
    if (PQstatus(conn) != CONNECTION_OK) {
        // LastError reads m_Connection, so the failed connection is parked there until its message
        // is copied; PQfinish frees that message and must come after.
        m_Connection = conn;
        HVX::Util::Failure failure = HVX::Util::Failure::Because(Context, LastError());
        PQfinish(conn);
        m_Connection = nullptr;
        return failure;
    }
    m_Connection = conn;
    return {};
}

} // namespace HVX::Logging::CollectedStore
