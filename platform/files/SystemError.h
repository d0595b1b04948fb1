#pragma once
#include <QString>

// A system error number as a short Hungarian phrase for messages ("betelt a lemez").
QString SystemErrorText(int err);
