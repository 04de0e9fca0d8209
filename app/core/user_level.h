#pragma once

#include <QString>

// How a user's level reads: "VIP 会员", "SVIP 会员", "运营" or "普通会员".
QString levelLabel(const QString &level);
