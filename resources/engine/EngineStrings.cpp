/*
 * Parses the built-in text once, on the first call; later calls share that table.
 */
#include "EngineStrings.h"

CStringTable& EngineStrings()
{
    static CStringTable s_table = []
    {
        CStringTable table;
        table.Parse(EngineStringTableText());
        return table;
    }();
    return s_table;
}
