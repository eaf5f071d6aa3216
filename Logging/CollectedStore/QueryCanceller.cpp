/*
 * Takes libpq's cancel handle from an open connection when built, sends the request through it in
 * Cancel and frees it at the end.
 */
#include "Logging/CollectedStore/QueryCanceller.h"

#include <libpq-fe.h>

namespace HVX::Logging::CollectedStore {

QueryCanceller::QueryCanceller(const StoreConnection& connection)
{
    if (connection.IsOpen()) m_Cancel = PQgetCancel(connection.Native());
}

QueryCanceller::~QueryCanceller()
{
    if (m_Cancel != nullptr) PQfreeCancel(m_Cancel);
}

bool QueryCanceller::Cancel(std::string& error) const
{
    if (m_Cancel == nullptr) {
        error = "the store's connection is not open";
        return false;
    }
    char why[256] = {};
    // A 1 means only that the request went out, not that a statement was ended.
    if (PQcancel(m_Cancel, why, sizeof why) == 1) return true;
    error = "cannot cancel the store's query: ";
    error += why;
    return false;
}

} // namespace HVX::Logging::CollectedStore
