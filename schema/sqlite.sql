-- Brinestore schema for SQLite.
--
-- Types: INTEGER identifiers, TEXT names, REAL coordinates, depths and values.
-- Dates are kept as 'YYYY-MM-DD' text, times of day as 'HH:MM:SS' and date-times as
-- 'YYYY-MM-DD HH:MM:SS'. The DATE, TIME and DATETIME type names give these columns NUMERIC
-- affinity, which leaves such texts as they are (none of them reads as a number), and let the
-- Qt driver and other readers see what the column holds. Bind a day as a QDate (stored
-- 'YYYY-MM-DD'), but times and date-times as text: the Qt driver writes a bound QTime with
-- milliseconds and a bound QDateTime with a 'T' and milliseconds, which compare unequal.
--
-- Single-column integer keys are INTEGER PRIMARY KEY, so they are the row identifier: the
-- cheapest lookup SQLite has, and Shapes.Shape_ID is assigned by the database on insert.

CREATE TABLE Sistemas (
  Sistema_ID INTEGER PRIMARY KEY,
  Sistema_Nome TEXT,
  Sistema_Abreviatura TEXT
);

CREATE TABLE Promotores (
  Promotor_ID INTEGER PRIMARY KEY,
  Nome TEXT
);

CREATE TABLE Sistemas_Promotores (
  Sistema_ID INTEGER NOT NULL,
  Promotor_ID INTEGER NOT NULL,
  PRIMARY KEY (Sistema_ID, Promotor_ID)
);

CREATE TABLE TiposCampanha (
  TipoCampanha_ID INTEGER PRIMARY KEY,
  Nome TEXT,
  Abreviatura TEXT
);

CREATE TABLE Promotores_Campanhas (
  Promotor_ID INTEGER NOT NULL,
  TipoCampanha_ID INTEGER NOT NULL,
  PRIMARY KEY (Promotor_ID, TipoCampanha_ID)
);

-- Parametro_ID is text and, as in the databases this program meets, not declared unique.
CREATE TABLE Parametros (
  Parametro_ID TEXT,
  Nome TEXT,
  Unidades TEXT
);
CREATE INDEX Parametros_Parametro_ID ON Parametros (Parametro_ID);

CREATE TABLE Params_Promotores (
  Parametro_ID TEXT,
  Promotor_ID INTEGER
);
CREATE INDEX Params_Promotores_Promotor_ID ON Params_Promotores (Promotor_ID);

CREATE TABLE Metodos (
  Metodo_ID INTEGER PRIMARY KEY,
  Metodo_Nome TEXT
);

CREATE TABLE Laboratorios (
  Laboratorio_ID INTEGER PRIMARY KEY,
  Laboratorio_Abreviatura TEXT
);

CREATE TABLE TiposShape (
  TipoShape_ID INTEGER PRIMARY KEY,
  TipoShape TEXT
);

CREATE TABLE Pontos (
  Ponto_ID INTEGER PRIMARY KEY,
  Nome TEXT,
  Latitude REAL,
  Longitude REAL,
  LatitudeMilitar REAL,
  LongitudeMilitar REAL,
  ProfundidadeMaxima REAL
);

CREATE TABLE Amostras (
  Amostra_ID INTEGER PRIMARY KEY,
  Data DATE,
  Hora TIME,
  TipoCampanha_ID INTEGER,
  Promotor_ID INTEGER,
  Ponto_ID INTEGER,
  Profundidade REAL
);
-- A campaign day's samples, and the days of a promoter's campaign type.
CREATE INDEX Amostras_Campanha_Dia ON Amostras (TipoCampanha_ID, Promotor_ID, Data);
-- The samples of some promoters, for a parameter's analyses.
CREATE INDEX Amostras_Promotor_ID ON Amostras (Promotor_ID);

CREATE TABLE Analises (
  Amostra_ID INTEGER,
  Parametro_ID TEXT,
  Valor REAL,
  Metodo_ID INTEGER,
  Laboratorio_ID INTEGER
);
CREATE INDEX Analises_Amostra_ID ON Analises (Amostra_ID);
CREATE INDEX Analises_Parametro_ID ON Analises (Parametro_ID);

CREATE TABLE Shapes (
  Shape_ID INTEGER PRIMARY KEY,
  NomeShape TEXT,
  TipoShape_ID INTEGER,
  Sistema_ID INTEGER,
  DataIntroducao DATETIME
);
-- A shape is found by its name together with its system. Unlike the PostgreSQL schema's, this
-- index is not unique, because nothing can race here: registration starts with BEGIN IMMEDIATE,
-- which takes the file's one write lock before it counts the rows of the name, so no other writer
-- can add one between the count and the insert. A server has many writers, each with its own
-- transaction; there the table lock keeps the count true and the unique index is the guarantee
-- of one row per name and system that holds even for a writer that does not take the lock.
CREATE INDEX Shapes_NomeShape_Sistema_ID ON Shapes (NomeShape, Sistema_ID);

CREATE TABLE Params_Shapes (
  Shape_ID INTEGER,
  Parametro_ID TEXT
);
CREATE INDEX Params_Shapes_Shape_ID ON Params_Shapes (Shape_ID);

CREATE TABLE ShapesCampanhas (
  Shape_ID INTEGER,
  TipoCampanha_ID INTEGER,
  Data DATE
);
CREATE INDEX ShapesCampanhas_Shape_ID ON ShapesCampanhas (Shape_ID);
