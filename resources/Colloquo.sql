-- Seed database packaged with the application. It is copied once into the
-- user's documents and migrated there on every launch, so this schema stays
-- the original one: the "favorite" flag and no version table.
CREATE TABLE forums (
    id integer PRIMARY KEY AUTOINCREMENT,
    name text,
    forumURL text,
    forumID integer,
    favorite integer DEFAULT 0,
    iconData blob
);
