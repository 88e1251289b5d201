// Compares JSON by its text in tests, so a failure shows both values.
#pragma once

#include <QString>
#include <QTest>
#include <nlohmann/json.hpp>

#define COMPARE_JSON(actual, expected)                                                                       \
    QCOMPARE(QString::fromStdString(nlohmann::ordered_json(actual).dump()),                                  \
             QString::fromStdString(nlohmann::ordered_json(expected).dump()))
