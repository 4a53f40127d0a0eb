// The program's one tab environment.
#include "app/tabs/ApplicationTabEnvironment.h"

ApplicationTabEnvironment &ApplicationTabEnvironment::current() {
    static ApplicationTabEnvironment environment;
    return environment;
}
