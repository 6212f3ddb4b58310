/*
 * Parses the client string table once, on first use, and shares it.
 */
#include "ClientStrings.h"

CStringTable& ClientStrings()
{
    static CStringTable s_table = []
    {
        CStringTable table;
        table.Parse(ClientStringTableText());
        return table;
    }();
    return s_table;
}
