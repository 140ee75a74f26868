-- SARVO database: domains, tables, generators, triggers and the catalogue of item names.
-- Run by `sarvo-db init PATH` on a freshly created database (dialect 3, character set UTF8).
-- Statements end with ";"; the trigger bodies use "^" (set term), as Firebird's isql accepts them.

create domain INTGR as integer;
create domain STR_100 as varchar(100);
create domain STR_500 as varchar(500);
create domain UID as bigint;

create generator GEN_PATIENTS_ID;
create generator GEN_MEASURES_ID;
create generator GEN_MEASURINGS_ID;
create generator GEN_COMMENTS_ID;

-- One row per user profile; key 0 is reserved (the start-up write check addresses it).
create table PATIENTS (
  ID_PATIENT UID not null,
  PATIENT_NAME varchar(300),
  BIRTH_DAY date,
  SEX INTGR,
  LAST_MEAS timestamp,
  RECEIVER_EMAIL varchar(100),
  PASS varchar(100),
  constraint PK_PATIENTS primary key (ID_PATIENT)
);

-- One row per stored result; rows are inserted positionally: exactly these 95 columns in this order.
create table MEASURES (
  ID_MEASURE UID not null,
  ID_PATIENT UID,
  DT_CREATE timestamp,
  COMMENT varchar(1000),
  NUM INTGR,
  SEM INTGR,
  O_T INTGR,
  ADD_OR INTGR,
  ADD_NO INTGR,
  VAL INTGR,
  TAG INTGR,
  RES_0_0 INTGR,
  RES_0_1 INTGR,
  RES_0_2 INTGR,
  RES_0_3 INTGR,
  RES_0_4 INTGR,
  RES_0_5 INTGR,
  RES_0_6 INTGR,
  RES_0_7 INTGR,
  RES_0_8 INTGR,
  RES_0_9 INTGR,
  RES_0_10 INTGR,
  RES_0_11 INTGR,
  RES_0_12 INTGR,
  RES_0_13 INTGR,
  RES_0_14 INTGR,
  RES_0_15 INTGR,
  RES_0_16 INTGR,
  RES_0_17 INTGR,
  RES_0_18 INTGR,
  RES_0_19 INTGR,
  RES_0_20 INTGR,
  RES_1_0 INTGR,
  RES_1_1 INTGR,
  RES_1_2 INTGR,
  RES_1_3 INTGR,
  RES_1_4 INTGR,
  RES_1_5 INTGR,
  RES_1_6 INTGR,
  RES_1_7 INTGR,
  RES_1_8 INTGR,
  RES_1_9 INTGR,
  RES_1_10 INTGR,
  RES_1_11 INTGR,
  RES_1_12 INTGR,
  RES_1_13 INTGR,
  RES_1_14 INTGR,
  RES_1_15 INTGR,
  RES_1_16 INTGR,
  RES_1_17 INTGR,
  RES_1_18 INTGR,
  RES_1_19 INTGR,
  RES_1_20 INTGR,
  RES_X_0 INTGR,
  RES_X_1 INTGR,
  RES_X_2 INTGR,
  RES_X_3 INTGR,
  RES_X_4 INTGR,
  RES_X_5 INTGR,
  RES_X_6 INTGR,
  RES_X_7 INTGR,
  RES_X_8 INTGR,
  RES_X_9 INTGR,
  RES_X_10 INTGR,
  RES_X_11 INTGR,
  RES_X_12 INTGR,
  RES_X_13 INTGR,
  RES_X_14 INTGR,
  RES_X_15 INTGR,
  RES_X_16 INTGR,
  RES_X_17 INTGR,
  RES_X_18 INTGR,
  RES_X_19 INTGR,
  RES_X_20 INTGR,
  RES_Y_0 INTGR,
  RES_Y_1 INTGR,
  RES_Y_2 INTGR,
  RES_Y_3 INTGR,
  RES_Y_4 INTGR,
  RES_Y_5 INTGR,
  RES_Y_6 INTGR,
  RES_Y_7 INTGR,
  RES_Y_8 INTGR,
  RES_Y_9 INTGR,
  RES_Y_10 INTGR,
  RES_Y_11 INTGR,
  RES_Y_12 INTGR,
  RES_Y_13 INTGR,
  RES_Y_14 INTGR,
  RES_Y_15 INTGR,
  RES_Y_16 INTGR,
  RES_Y_17 INTGR,
  RES_Y_18 INTGR,
  RES_Y_19 INTGR,
  RES_Y_20 INTGR,
  constraint PK_MEASURES primary key (ID_MEASURE)
);
create index IDX_MEASURES_PATIENT_DT on MEASURES (ID_PATIENT, DT_CREATE);

-- Raw signal records; inserted positionally: exactly these 9 columns in this order.
-- ID_RESULT: 0 for a session's combined record, else the ID_MEASURING of that combined record.
create table MEASURINGS (
  ID_MEASURING UID not null,
  ID_RESULT UID,
  ID_PATIENT UID,
  DT_CREATE timestamp,
  STEP INTGR,
  PERIOD INTGR,
  POINTS INTGR,
  DATA blob sub_type text,
  COMMENT varchar(1000),
  constraint PK_MEASURINGS primary key (ID_MEASURING)
);
create index IDX_MEASURINGS_PATIENT_DT on MEASURINGS (ID_PATIENT, DT_CREATE);

-- Item names: row i + 1 names item i of the RES_ columns. SEX: 1 male only, 0 female only, 2 both.
create table CAT_NOSOLOGIES (
  ID_NOSOLOGY INTGR not null,
  NAME_NOSOLOGY STR_100,
  SEX INTGR default 2,
  constraint PK_CAT_NOSOLOGIES primary key (ID_NOSOLOGY)
);

-- Stock comment texts.
create table COMMENTS (
  ID_COMMENTS UID not null,
  TEXT_COMMENTS varchar(1000),
  constraint PK_COMMENTS primary key (ID_COMMENTS)
);

-- The reserved user 0: the start-up write check updates this row, so a database that cannot be
-- written fails the check. Inserted before the key triggers exist (they turn a key of 0 into a new key).
insert into PATIENTS (ID_PATIENT, PATIENT_NAME, BIRTH_DAY, SEX, LAST_MEAS, RECEIVER_EMAIL, PASS)
  values (0, '', '2000-01-01', 0, '2000-01-01 00:00:00', '', '');
commit;

set term ^ ;

-- A key of 0 (or none) on insert takes the generator's next value.
create trigger PATIENTS_BI for PATIENTS active before insert position 0 as
begin
  if (new.ID_PATIENT is null or new.ID_PATIENT = 0) then
    new.ID_PATIENT = gen_id(GEN_PATIENTS_ID, 1);
end^

create trigger MEASURES_BI for MEASURES active before insert position 0 as
begin
  if (new.ID_MEASURE is null or new.ID_MEASURE = 0) then
    new.ID_MEASURE = gen_id(GEN_MEASURES_ID, 1);
end^

create trigger MEASURINGS_BI for MEASURINGS active before insert position 0 as
begin
  if (new.ID_MEASURING is null or new.ID_MEASURING = 0) then
    new.ID_MEASURING = gen_id(GEN_MEASURINGS_ID, 1);
end^

create trigger COMMENTS_BI for COMMENTS active before insert position 0 as
begin
  if (new.ID_COMMENTS is null or new.ID_COMMENTS = 0) then
    new.ID_COMMENTS = gen_id(GEN_COMMENTS_ID, 1);
end^

-- An update that writes a key of 0 (update or insert of a row that exists) keeps the row's key.
create trigger PATIENTS_BU for PATIENTS active before update position 0 as
begin
  if (new.ID_PATIENT is null or new.ID_PATIENT = 0) then
    new.ID_PATIENT = old.ID_PATIENT;
end^

create trigger MEASURES_BU for MEASURES active before update position 0 as
begin
  if (new.ID_MEASURE is null or new.ID_MEASURE = 0) then
    new.ID_MEASURE = old.ID_MEASURE;
end^

create trigger MEASURINGS_BU for MEASURINGS active before update position 0 as
begin
  if (new.ID_MEASURING is null or new.ID_MEASURING = 0) then
    new.ID_MEASURING = old.ID_MEASURING;
end^

create trigger COMMENTS_BU for COMMENTS active before update position 0 as
begin
  if (new.ID_COMMENTS is null or new.ID_COMMENTS = 0) then
    new.ID_COMMENTS = old.ID_COMMENTS;
end^

-- Deleting a user deletes the user's results and raw records.
create trigger PATIENTS_AD for PATIENTS active after delete position 0 as
begin
  delete from MEASURES where ID_PATIENT = old.ID_PATIENT;
  delete from MEASURINGS where ID_PATIENT = old.ID_PATIENT;
end^

set term ; ^

commit;
insert into CAT_NOSOLOGIES (ID_NOSOLOGY, NAME_NOSOLOGY, SEX) values (1, 'Иммунная система', 2);
insert into CAT_NOSOLOGIES (ID_NOSOLOGY, NAME_NOSOLOGY, SEX) values (2, 'Сердечно-сосудистая система', 2);
insert into CAT_NOSOLOGIES (ID_NOSOLOGY, NAME_NOSOLOGY, SEX) values (3, 'Позвоночник: шейный отдел', 2);
insert into CAT_NOSOLOGIES (ID_NOSOLOGY, NAME_NOSOLOGY, SEX) values (4, 'Позвоночник: грудной отдел', 2);
insert into CAT_NOSOLOGIES (ID_NOSOLOGY, NAME_NOSOLOGY, SEX) values (5, 'Позвоночник: пояснично-крестцовый отдел', 2);
insert into CAT_NOSOLOGIES (ID_NOSOLOGY, NAME_NOSOLOGY, SEX) values (6, 'Бронхи', 2);
insert into CAT_NOSOLOGIES (ID_NOSOLOGY, NAME_NOSOLOGY, SEX) values (7, 'Лёгкие', 2);
insert into CAT_NOSOLOGIES (ID_NOSOLOGY, NAME_NOSOLOGY, SEX) values (8, 'Печень', 2);
insert into CAT_NOSOLOGIES (ID_NOSOLOGY, NAME_NOSOLOGY, SEX) values (9, 'Желудок', 2);
insert into CAT_NOSOLOGIES (ID_NOSOLOGY, NAME_NOSOLOGY, SEX) values (10, 'Толстый кишечник', 2);
insert into CAT_NOSOLOGIES (ID_NOSOLOGY, NAME_NOSOLOGY, SEX) values (11, 'Поджелудочная железа', 2);
insert into CAT_NOSOLOGIES (ID_NOSOLOGY, NAME_NOSOLOGY, SEX) values (12, 'Щитовидная железа', 2);
insert into CAT_NOSOLOGIES (ID_NOSOLOGY, NAME_NOSOLOGY, SEX) values (13, 'Надпочечники', 2);
insert into CAT_NOSOLOGIES (ID_NOSOLOGY, NAME_NOSOLOGY, SEX) values (14, 'Почки', 2);
insert into CAT_NOSOLOGIES (ID_NOSOLOGY, NAME_NOSOLOGY, SEX) values (15, 'Мочевой пузырь', 2);
insert into CAT_NOSOLOGIES (ID_NOSOLOGY, NAME_NOSOLOGY, SEX) values (16, 'Простата', 1);
insert into CAT_NOSOLOGIES (ID_NOSOLOGY, NAME_NOSOLOGY, SEX) values (17, 'Матка', 0);
insert into CAT_NOSOLOGIES (ID_NOSOLOGY, NAME_NOSOLOGY, SEX) values (18, 'Маточные трубы', 0);
insert into CAT_NOSOLOGIES (ID_NOSOLOGY, NAME_NOSOLOGY, SEX) values (19, 'Напряжение компенсаторных сил организма (стрессовое состояние) - ситуативное', 2);
insert into CAT_NOSOLOGIES (ID_NOSOLOGY, NAME_NOSOLOGY, SEX) values (20, 'Признак Усталости / Внутреннего эмоционального напряжения', 2);
insert into CAT_NOSOLOGIES (ID_NOSOLOGY, NAME_NOSOLOGY, SEX) values (21, 'Признаки Неврозов, раздражительности', 2);

commit;
