# Writes the schema file into a C++ source as one raw string.
file(READ ${IN} text)
file(WRITE ${OUT} "// Generated from schema.sql.\n#include \"service/database.h\"\nnamespace lobby {\nconst char* const kSchemaSql = R\"lobbysql(${text})lobbysql\";\n}\n")
