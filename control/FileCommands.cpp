#include "control/Kardo.h"

namespace kardovia {

// Opening and saving arrive with the table file reader and writer.
void Kardo::OpenDB(const std::u16string& /*Path*/)
{
    throw Error(int(ErrorNumber::InvalidProcedureCall), u"OpenDB is not built yet");
}

void Kardo::SaveDB(const std::u16string& /*Path*/, const bool& /*Msg*/)
{
    throw Error(int(ErrorNumber::InvalidProcedureCall), u"SaveDB is not built yet");
}

} // namespace kardovia
