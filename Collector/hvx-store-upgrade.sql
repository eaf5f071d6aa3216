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
