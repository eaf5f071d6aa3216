-- Brings a store made by an earlier hvx-store.sql up to the columns and functions the shipped
-- hvx-store.conf and readers use; a store made by this one is left as it is. Run it before the
-- collector with the new hvx-store.conf starts (its statements name the new column, and would
-- otherwise be refused and retried for ever):
--   psql -v ON_ERROR_STOP=1 -d hvx -f hvx-store-upgrade.sql
-- Rows stored before it keep seq NULL: read after the rows of their microsecond that have one.

ALTER TABLE hvx_entries ADD COLUMN IF NOT EXISTS seq bigint;

CREATE OR REPLACE FUNCTION hvx_type(value text) RETURNS integer
    LANGUAGE sql IMMUTABLE PARALLEL SAFE
    RETURN CASE WHEN value ~ '^[0-9]{1,10}$' AND value::bigint <= 4294967295
                THEN (value::bigint - CASE WHEN value::bigint > 2147483647 THEN 4294967296 ELSE 0 END)::integer END;

CREATE OR REPLACE FUNCTION hvx_sequence(value text) RETURNS bigint
    LANGUAGE sql IMMUTABLE PARALLEL SAFE
    RETURN CASE WHEN value ~ '^[0-9]{1,10}$' AND value::bigint <= 4294967295 THEN value::bigint END;

-- Batches of entries (the forwarder's BatchEntries setting) stored with one statement.
CREATE OR REPLACE FUNCTION hvx_store_batch(station text, log text, body text) RETURNS integer
    LANGUAGE plpgsql
AS $$
DECLARE
    stored integer := 0;
    one integer;
    element json;
BEGIN
    IF log IS NULL OR log NOT IN ('main', 'remote', 'utility') THEN
        RAISE WARNING 'hvx_store_batch: a batch of station % names no log of ours (%); dropped', station, log;
        RETURN 0;
    END IF;
    BEGIN
        INSERT INTO hvx_entries (station, log, entry_id, stamp, type, thread, indent, seq, text)
        SELECT station, log, r.i, r.s, r.t, r.h, r.n, r.q, coalesce(r.x, '')
        FROM json_to_recordset(body::json)
             AS r(i text, s timestamptz, t integer, h bigint, n integer, q bigint, x text)
        WHERE r.i ~ '^[0-9a-f]{16}$' AND r.s IS NOT NULL
        ON CONFLICT DO NOTHING;
        GET DIAGNOSTICS stored = ROW_COUNT;
        RETURN stored;
    EXCEPTION WHEN data_exception THEN
        NULL; -- one of them is bad: the others go in one at a time below
    END;
    BEGIN
        FOR element IN SELECT json_array_elements(body::json) LOOP
            BEGIN
                INSERT INTO hvx_entries (station, log, entry_id, stamp, type, thread, indent, seq, text)
                SELECT station, log, r.i, r.s, r.t, r.h, r.n, r.q, coalesce(r.x, '')
                FROM json_to_record(element)
                     AS r(i text, s timestamptz, t integer, h bigint, n integer, q bigint, x text)
                WHERE r.i ~ '^[0-9a-f]{16}$' AND r.s IS NOT NULL
                ON CONFLICT DO NOTHING;
                GET DIAGNOSTICS one = ROW_COUNT;
                stored := stored + one;
            EXCEPTION WHEN data_exception THEN
                RAISE WARNING 'hvx_store_batch: an entry of station %, log % dropped: %', station, log, SQLERRM;
            END;
        END LOOP;
    EXCEPTION WHEN data_exception THEN
        RAISE WARNING 'hvx_store_batch: a batch of station %, log % is not an array of entries (%); dropped',
            station, log, SQLERRM;
    END;
    RETURN stored;
END;
$$;
