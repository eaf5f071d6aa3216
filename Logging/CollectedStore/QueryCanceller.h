#pragma once

// Stops what the store is doing for a connection, from any thread: libpq's cancel request,
// which the server answers by ending the statement that runs (its reader then sees the
// statement fail). Made from an open connection on the thread that uses it; it may then be
// used on any thread while that connection stays open.

#include <string>

#include "Logging/CollectedStore/StoreConnection.h"

struct pg_cancel;

namespace HVX::Logging::CollectedStore {

class QueryCanceller {
public:
    // connection must be open; a connection that is not gives a canceller that cancels nothing.
    explicit QueryCanceller(const StoreConnection& connection);
    ~QueryCanceller();
    QueryCanceller(const QueryCanceller&) = delete;
    QueryCanceller& operator=(const QueryCanceller&) = delete;

    // Asks the server to end the statement running now (none running: nothing happens). False,
    // with error set, when the request could not be sent.
    bool Cancel(std::string& error) const;

private:
    pg_cancel* m_Cancel = nullptr;
};

} // namespace HVX::Logging::CollectedStore
