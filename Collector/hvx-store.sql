-- The store of the stations' entries, written by rsyslog (hvx-store.conf) and read by
-- hvx-log-cat --store and the viewer. Load it once into an empty database:
--   psql -v ON_ERROR_STOP=1 -d hvx -f hvx-store.sql
--
-- hvx_entries: one row per entry of a station's log.
--   station   the station's name (the HOSTNAME of its messages)
--   log       'main', 'remote' or 'utility' (the MSGID of its messages)
--   entry_id  the 16 hexadecimal digits the forwarder gives each entry (the same on a resend)
--   stamp     the entry's time stamp, to the microsecond
--   type      the entry's 32-bit type as an integer of the same bits (4294967295 is -1; NULL
--             when a message carried none that fits)
--   thread    the writer's 64-bit thread id as a bigint of the same bits (NULL: none)
--   indent    the entry's indentation level
--   text      the entry's text, its line breaks as real line feeds
--   seq       the entry's place in its log's writes on the station, 0 to 4294967295 and wrapping
--             there (NULL: sent without one): entries of one microsecond keep the station's
--             order by it
--   received  when the store took it
-- A marker of entries lost on the station before they could be forwarded (MSGID "gap") is a
-- row of its log with type 1, thread and indent NULL, and the marker's text.
-- Partitioned by day of stamp (UTC), one partition per day (hvx_entries_YYYYMMDD) and a default
-- one for stamps outside them; hvx_store_retention() makes the coming days' partitions and drops
-- the old ones. The unique key holds stamp because a partitioned table's keys must; an entry
-- sent again has the same id and stamp, so INSERT ... ON CONFLICT DO NOTHING drops it.
--
-- hvx_heartbeats: one row per heartbeat of a station's forwarder (MSGID "heartbeat"): when it
-- was sent, and the forwarder's counts since it started of entries sent, entries lost before
-- they could be sent, and entries waiting to be sent (backlog).

-- The collector's statements quote by doubling single quotes only: a backslash must stay an
-- ordinary character in its sessions, whatever the server's default.
DO $$ BEGIN
    EXECUTE format('ALTER DATABASE %I SET standard_conforming_strings = on', current_database());
END $$;

CREATE TABLE hvx_entries (
    station  text        NOT NULL,
    log      text        NOT NULL,
    entry_id text        NOT NULL,
    stamp    timestamptz NOT NULL,
    type     integer,
    thread   bigint,
    indent   integer,
    text     text        NOT NULL DEFAULT '',
    seq      bigint,
    received timestamptz NOT NULL DEFAULT now(),
    UNIQUE (station, log, entry_id, stamp)
) PARTITION BY RANGE (stamp);

CREATE TABLE hvx_entries_default PARTITION OF hvx_entries DEFAULT;

-- A station's log in time order, and each station's last entry.
CREATE INDEX hvx_entries_station_stamp ON hvx_entries (station, log, stamp);

CREATE TABLE hvx_heartbeats (
    station      text        NOT NULL,
    sent         timestamptz NOT NULL,
    received     timestamptz NOT NULL DEFAULT now(),
    entries_sent bigint,
    entries_lost bigint,
    backlog      bigint
);
CREATE INDEX hvx_heartbeats_station_received ON hvx_heartbeats (station, received);

-- The collector's statements pass every field as a quoted literal; these turn the fields of a
-- message that is not ours into NULL instead of failing the insert, which would stall the
-- collector's action on that message for good.
CREATE FUNCTION hvx_integer(value text) RETURNS integer
    LANGUAGE sql IMMUTABLE PARALLEL SAFE
    RETURN CASE WHEN value ~ '^[0-9]{1,9}$' THEN value::integer END;

-- 0 to 4294967295: the integer of the same 32 bits.
CREATE FUNCTION hvx_type(value text) RETURNS integer
    LANGUAGE sql IMMUTABLE PARALLEL SAFE
    RETURN CASE WHEN value ~ '^[0-9]{1,10}$' AND value::bigint <= 4294967295
                THEN (value::bigint - CASE WHEN value::bigint > 2147483647 THEN 4294967296 ELSE 0 END)::integer END;

-- 0 to 4294967295, as sent.
CREATE FUNCTION hvx_sequence(value text) RETURNS bigint
    LANGUAGE sql IMMUTABLE PARALLEL SAFE
    RETURN CASE WHEN value ~ '^[0-9]{1,10}$' AND value::bigint <= 4294967295 THEN value::bigint END;

CREATE FUNCTION hvx_bigint(value text) RETURNS bigint
    LANGUAGE sql IMMUTABLE PARALLEL SAFE
    RETURN CASE WHEN value ~ '^[0-9]{1,18}$' THEN value::bigint END;

-- "0x" and 16 hexadecimal digits: the bigint of the same 64 bits.
CREATE FUNCTION hvx_thread(value text) RETURNS bigint
    LANGUAGE sql IMMUTABLE PARALLEL SAFE
    RETURN CASE WHEN value ~ '^0x[0-9a-fA-F]{16}$' THEN ('x' || substr(value, 3))::bit(64)::bigint END;

-- A batch of entries of one station's log in one message (MSGID "batch": the forwarder's
-- BatchEntries setting), stored by one statement and so committed at once: the collector
-- answers the forwarder after that commit. body is a JSON array with an object per entry:
--   {"i":"<id>","s":"<stamp, RFC 3339>","t":<type>,"h":<thread>,"n":<indent>,"q":<seq>,"x":"<text>"}
-- with type and thread as the signed integers of their bits (as the columns keep them). An
-- entry without an id of ours or a stamp is dropped. A body that is not such an array stores
-- nothing, and an entry the server refuses as data (a number out of range, a text with
-- \u0000) is dropped alone; the server's log says why. Any other failure (no room, the
-- database going down) fails the statement, so the batch is not answered and the forwarder
-- sends it again. Returns the number of entries stored (repeats of stored ones are not).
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

-- Makes the partitions of the days from yesterday to today + days_ahead (UTC), and drops those of
-- days more than keep_days days before today, with the heartbeats and default-partition rows as
-- old. Rows that went to the default partition for a day that now gets its own move into it.
-- Returns what it did, one line each.
CREATE FUNCTION hvx_store_retention(keep_days integer, days_ahead integer DEFAULT 3)
    RETURNS SETOF text
    LANGUAGE plpgsql
AS $$
DECLARE
    today date := (now() AT TIME ZONE 'UTC')::date;
    first_kept date;
    day date;
    name text;
    old record;
BEGIN
    IF keep_days IS NULL OR keep_days < 1 OR keep_days > 100000 THEN
        RAISE EXCEPTION 'keep_days must be from 1 to 100000, not %', keep_days;
    END IF;
    IF days_ahead IS NULL OR days_ahead < 0 OR days_ahead > 366 THEN
        RAISE EXCEPTION 'days_ahead must be from 0 to 366, not %', days_ahead;
    END IF;
    first_kept := today - keep_days;

    FOR day IN SELECT generate_series(greatest(today - 1, first_kept), today + days_ahead, interval '1 day')::date LOOP
        name := 'hvx_entries_' || to_char(day, 'YYYYMMDD');
        CONTINUE WHEN to_regclass(name) IS NOT NULL;
        -- No insert may put a row of that day into the default partition between the move
        -- and the attachment, which checks that none is left there.
        LOCK TABLE hvx_entries_default IN EXCLUSIVE MODE;
        EXECUTE format('CREATE TABLE %I (LIKE hvx_entries INCLUDING DEFAULTS)', name);
        EXECUTE format('WITH moved AS (DELETE FROM hvx_entries_default WHERE stamp >= %L AND stamp < %L RETURNING *) '
                       'INSERT INTO %I SELECT * FROM moved',
                       day::timestamp AT TIME ZONE 'UTC', (day + 1)::timestamp AT TIME ZONE 'UTC', name);
        EXECUTE format('ALTER TABLE hvx_entries ATTACH PARTITION %I FOR VALUES FROM (%L) TO (%L)', name,
                       day::timestamp AT TIME ZONE 'UTC', (day + 1)::timestamp AT TIME ZONE 'UTC');
        RETURN NEXT 'made ' || name;
    END LOOP;

    FOR old IN
        SELECT c.relname FROM pg_inherits i JOIN pg_class c ON c.oid = i.inhrelid
        WHERE i.inhparent = 'hvx_entries'::regclass AND c.relname ~ '^hvx_entries_[0-9]{8}$'
          AND to_date(substr(c.relname, 13), 'YYYYMMDD') < first_kept
        ORDER BY c.relname
    LOOP
        EXECUTE format('DROP TABLE %I', old.relname);
        RETURN NEXT 'dropped ' || old.relname;
    END LOOP;

    DELETE FROM hvx_entries_default WHERE stamp < first_kept::timestamp AT TIME ZONE 'UTC';
    DELETE FROM hvx_heartbeats WHERE received < first_kept::timestamp AT TIME ZONE 'UTC';
END;
$$;

-- The days around today have their partitions from the start.
SELECT hvx_store_retention(100000);
