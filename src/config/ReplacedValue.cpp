#include "config/ReplacedValue.h"

namespace sayvane {

QString ReplacedValue::sentence() const
{
    if (instead.isEmpty())
        return was.isEmpty() ? tr("%1 could not be used; it is left out").arg(key)
                             : tr("%1 was %2; it is left out").arg(key, was);
    return was.isEmpty() ? tr("%1 could not be used; %2 is used instead").arg(key, instead)
                         : tr("%1 was %2; %3 is used instead").arg(key, was, instead);
}

}  // namespace sayvane
