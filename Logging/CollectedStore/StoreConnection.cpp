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

bool StoreConnection::Open(const std::string& connection, std::string& error)
{
    if (m_Connection != nullptr) {
        PQfinish(m_Connection);
        m_Connection = nullptr;
    }
    PGconn* conn = PQconnectdb(connection.c_str());
    if (conn == nullptr) {
        error = "cannot connect to the store: out of memory";
        return false;
    }
    if (PQstatus(conn) != CONNECTION_OK) {
        m_Connection = conn;
        error = "cannot connect to the store: " + LastError();
        PQfinish(conn);
        m_Connection = nullptr;
        return false;
    }
    m_Connection = conn;
    return true;
}

} // namespace HVX::Logging::CollectedStore
