-- The store's tables as the collector's statement fills them, for the reader's tests.
CREATE TABLE hvx_entries (
    station  text        NOT NULL,
    log      text        NOT NULL,
    entry_id text        NOT NULL,
    stamp    timestamptz NOT NULL,
    type     integer     NOT NULL,
    thread   bigint      NOT NULL,
    indent   integer     NOT NULL,
    text     text        NOT NULL,
    received timestamptz NOT NULL DEFAULT now(),
    UNIQUE (station, log, entry_id, stamp)
) PARTITION BY RANGE (stamp);
CREATE TABLE hvx_entries_default PARTITION OF hvx_entries DEFAULT;

CREATE TABLE hvx_heartbeats (
    station      text        NOT NULL,
    sent         timestamptz NOT NULL,
    received     timestamptz NOT NULL DEFAULT now(),
    entries_sent bigint      NOT NULL,
    entries_lost bigint      NOT NULL,
    backlog      bigint      NOT NULL
);
