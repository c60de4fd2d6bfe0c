/*
 * Turns a notification's name and user info into Qt strings and hands them to the notification
 * center this object owns.
 */
#include "app/BusNotificationSender.h"

#include "DistributedNotificationCenter.h"

BusNotificationSender::BusNotificationSender()
    : center_(std::make_unique<vantle_wire::DistributedNotificationCenter>()) {}

BusNotificationSender::~BusNotificationSender() = default;

bool BusNotificationSender::post(std::string_view name, const UserInfo& userInfo) {
    QVariantMap map;
    for (const auto& [key, value] : userInfo)
        map.insert(QString::fromStdString(key), QString::fromStdString(value));
    // The name's size is passed explicitly because a string_view need not be null-terminated. The
    // result is the center's own answer.
    return center_->post(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())), map);
}
