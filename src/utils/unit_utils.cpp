#include "utils/unit_utils.h"

#include <QHash>
#include <algorithm>
#include <initializer_list>

namespace {

const QHash<int, QString> &label_by_code()
{
    static const QHash<int, QString> labels = [] {
        QHash<int, QString> map;
        for (const auto &[code, label] : unit_map())
            map.insert(code, label);
        return map;
    }();
    return labels;
}

// Every group once; the driver families pick theirs by name.
const UnitGroups &all_unit_groups()
{
    static const UnitGroups groups{
        {QStringLiteral("flow"), {17, 19, 24, 29, 20, 138, 136, 235, 134, 135, 240}},
        {QStringLiteral("emflow"), {28, 131, 19, 24, 17, 138}},
        {QStringLiteral("vortexflow"), {29, 19, 131, 28, 138, 17, 24, 121, 182}},
        {QStringLiteral("vortexmassflow"), {76, 75, 74, 73, 79, 78, 77, 72, 71, 70}},
        {QStringLiteral("volume"), {41, 43, 40, 46}},
        {QStringLiteral("mass"), {60, 61, 62}},
        {QStringLiteral("temp"), {32, 33, 35}},
        {QStringLiteral("current"), {39}},
    };
    return groups;
}

const std::vector<int> *find_group(const UnitGroups &groups, const QString &name)
{
    const auto it = std::find_if(groups.begin(), groups.end(),
                                 [&name](const auto &group) { return group.first == name; });
    return it == groups.end() ? nullptr : &it->second;
}

UnitGroups select_groups(std::initializer_list<const char *> names)
{
    UnitGroups selected;
    for (const char *name : names) {
        const QString group = QString::fromLatin1(name);
        selected.emplace_back(group, *find_group(all_unit_groups(), group));
    }
    return selected;
}

} // namespace

const std::vector<std::pair<int, QString>> &unit_map()
{
    static const std::vector<std::pair<int, QString>> table{
        // Dimensionless, user units
        {0, QStringLiteral("безразмерно")},
        {1, QStringLiteral("пользовательские ед.")},
        // Temperature
        {32, QStringLiteral("°C")},
        {33, QStringLiteral("°F")},
        {34, QStringLiteral("°R")},
        {35, QStringLiteral("°K")},
        // Pressure
        {11, QStringLiteral("Па")},
        {12, QStringLiteral("кПа")},
        {2, QStringLiteral("дюйм рт.ст.")},
        {3, QStringLiteral("фут вод.ст.")},
        {4, QStringLiteral("мм вод.ст. (20°C)")},
        {5, QStringLiteral("мм рт.ст.")},
        {6, QStringLiteral("psi")},
        {7, QStringLiteral("бар")},
        {8, QStringLiteral("мбар")},
        {9, QStringLiteral("г/см²")},
        {10, QStringLiteral("кгс/см²")},
        {13, QStringLiteral("торр")},
        {14, QStringLiteral("атм")},
        {145, QStringLiteral("дюйм вод.ст. (60°F)")},
        {237, QStringLiteral("МПа")},
        {238, QStringLiteral("дюйм вод.ст. (4°C)")},
        {239, QStringLiteral("мм вод.ст. (4°C)")},
        // Volume flow
        {15, QStringLiteral("фут³/мин")},
        {16, QStringLiteral("галлон/мин")},
        {17, QStringLiteral("л/мин")},
        {18, QStringLiteral("галлон(UK)/мин")},
        {19, QStringLiteral("м³/ч")},
        {22, QStringLiteral("галлон/с")},
        {23, QStringLiteral("млн галлон/сут")},
        {24, QStringLiteral("л/с")},
        {25, QStringLiteral("млн л/сут")},
        {26, QStringLiteral("фут³/с")},
        {27, QStringLiteral("фут³/сут")},
        {28, QStringLiteral("м³/с")},
        {29, QStringLiteral("м³/сут")},
        {30, QStringLiteral("галлон(UK)/ч")},
        {31, QStringLiteral("галлон(UK)/сут")},
        {121, QStringLiteral("н.м³/ч")},
        {122, QStringLiteral("н.л/ч")},
        {123, QStringLiteral("ст.фут³/мин")},
        {130, QStringLiteral("фут³/ч")},
        {131, QStringLiteral("м³/мин")},
        {132, QStringLiteral("баррель/с")},
        {133, QStringLiteral("баррель/мин")},
        {134, QStringLiteral("баррель/ч")},
        {135, QStringLiteral("баррель/сут")},
        {136, QStringLiteral("галлон/ч")},
        {137, QStringLiteral("галлон(UK)/с")},
        {138, QStringLiteral("л/ч")},
        {235, QStringLiteral("галлон/сут")},
        {174, QStringLiteral("н.л/сут")},
        {175, QStringLiteral("н.л/мин")},
        {176, QStringLiteral("н.л/с")},
        {177, QStringLiteral("ст.л/сут")},
        {178, QStringLiteral("ст.л/ч")},
        {179, QStringLiteral("ст.л/мин")},
        {180, QStringLiteral("ст.л/с")},
        {181, QStringLiteral("н.м³/сут")},
        {182, QStringLiteral("н.м³/мин")},
        {183, QStringLiteral("н.м³/с")},
        {184, QStringLiteral("ст.фут³/сут")},
        {185, QStringLiteral("ст.фут³/ч")},
        {186, QStringLiteral("ст.фут³/с")},
        {187, QStringLiteral("ст.м³/сут")},
        {188, QStringLiteral("н.м³/ч")},
        {189, QStringLiteral("н.м³/мин")},
        {190, QStringLiteral("ст.м³/с")},
        // Mass flow
        {70, QStringLiteral("г/с")},
        {71, QStringLiteral("г/мин")},
        {72, QStringLiteral("г/ч")},
        {73, QStringLiteral("кг/с")},
        {74, QStringLiteral("кг/мин")},
        {75, QStringLiteral("кг/ч")},
        {76, QStringLiteral("кг/сут")},
        {77, QStringLiteral("т/мин")},
        {78, QStringLiteral("т/ч")},
        {79, QStringLiteral("т/сут")},
        {80, QStringLiteral("фунт/с")},
        {81, QStringLiteral("фунт/мин")},
        {82, QStringLiteral("фунт/ч")},
        {83, QStringLiteral("фунт/сут")},
        {84, QStringLiteral("тонна(кор.)/мин")},
        {85, QStringLiteral("тонна(кор.)/ч")},
        {86, QStringLiteral("тонна(кор.)/сут")},
        {87, QStringLiteral("тонна(дл.)/ч")},
        {88, QStringLiteral("тонна(дл.)/сут")},
        // Velocity
        {20, QStringLiteral("фут/с")},
        {21, QStringLiteral("м/с")},
        {114, QStringLiteral("дюйм/с")},
        {115, QStringLiteral("дюйм/мин")},
        {116, QStringLiteral("фут/мин")},
        {120, QStringLiteral("м/ч")},
        // Volume
        {40, QStringLiteral("галлон")},
        {41, QStringLiteral("л")},
        {42, QStringLiteral("галлон(UK)")},
        {43, QStringLiteral("м³")},
        {46, QStringLiteral("баррель")},
        {110, QStringLiteral("бушель")},
        {111, QStringLiteral("ярд³")},
        {112, QStringLiteral("фут³")},
        {113, QStringLiteral("дюйм³")},
        {124, QStringLiteral("баррель(US, жидк.)")},
        {166, QStringLiteral("н.м³")},
        {167, QStringLiteral("н.л")},
        {168, QStringLiteral("ст.фут³")},
        {236, QStringLiteral("гл")},
        // Length
        {44, QStringLiteral("фут")},
        {45, QStringLiteral("м")},
        {47, QStringLiteral("дюйм")},
        {48, QStringLiteral("см")},
        {49, QStringLiteral("мм")},
        {151, QStringLiteral("фут+1/16″")},
        // Time
        {50, QStringLiteral("мин")},
        {51, QStringLiteral("с")},
        {52, QStringLiteral("ч")},
        {53, QStringLiteral("сут")},
        // Mass
        {60, QStringLiteral("г")},
        {61, QStringLiteral("кг")},
        {62, QStringLiteral("т")},
        {63, QStringLiteral("фунт")},
        {64, QStringLiteral("тонна (кор.)")},
        {65, QStringLiteral("тонна (дл.)")},
        {125, QStringLiteral("унция")},
        // Density and density scales
        {90, QStringLiteral("отн. плотность")},
        {91, QStringLiteral("г/см³")},
        {92, QStringLiteral("кг/м³ (ст. усл.)")},
        {93, QStringLiteral("фунт/галлон")},
        {94, QStringLiteral("фунт/фут³")},
        {95, QStringLiteral("г/мл")},
        {96, QStringLiteral("кг/л")},
        {97, QStringLiteral("г/л")},
        {98, QStringLiteral("фунт/дюйм³")},
        {99, QStringLiteral("тонна(кор.)/ярд³")},
        {100, QStringLiteral("°Тваддель")},
        {102, QStringLiteral("°Боме (тяж.)")},
        {103, QStringLiteral("°Боме (лёг.)")},
        {104, QStringLiteral("°API")},
        {146, QStringLiteral("мкг/л")},
        {147, QStringLiteral("мкг/м³")},
        // Viscosity
        {54, QStringLiteral("сСт")},
        {55, QStringLiteral("сП")},
        // Electrical
        {36, QStringLiteral("мВ")},
        {58, QStringLiteral("В")},
        {39, QStringLiteral("мА")},
        {37, QStringLiteral("Ом")},
        {163, QStringLiteral("кОм")},
        // Energy
        {69, QStringLiteral("Дж")},
        {89, QStringLiteral("декатерм")},
        {126, QStringLiteral("фунт-сила·фут")},
        {128, QStringLiteral("кВт·ч")},
        {162, QStringLiteral("Мкал")},
        {164, QStringLiteral("МДж")},
        {165, QStringLiteral("БТЕ")},
        // Power
        {127, QStringLiteral("кВт")},
        {129, QStringLiteral("л.с.")},
        {140, QStringLiteral("Мкал/ч")},
        {141, QStringLiteral("МДж/ч")},
        {142, QStringLiteral("БТЕ/ч")},
        // Angular velocity
        {117, QStringLiteral("°/с")},
        {118, QStringLiteral("об/с")},
        {119, QStringLiteral("об/мин")},
        // Frequency
        {38, QStringLiteral("Гц")},
        // Other
        {57, QStringLiteral("%")},
        {59, QStringLiteral("pH")},
        {101, QStringLiteral("°Брикс")},
        {105, QStringLiteral("% тв. (масс.)")},
        {106, QStringLiteral("% тв. (об.)")},
        {107, QStringLiteral("°Баллинга")},
        {108, QStringLiteral("крепость (об.)")},
        {109, QStringLiteral("крепость (масс.)")},
        {139, QStringLiteral("ppm")},
        {148, QStringLiteral("% консистенции")},
        {149, QStringLiteral("об.%")},
        {150, QStringLiteral("сухость пара, %")},
        {152, QStringLiteral("фут³/фунт")},
        {153, QStringLiteral("пФ")},
        {154, QStringLiteral("мл/л")},
        {155, QStringLiteral("мкл/л")},
        {156, QStringLiteral("дБ")},
        {160, QStringLiteral("°Плато")},
        {161, QStringLiteral("%НКПР")},
        {169, QStringLiteral("ppb")},
        // Further entries
        {172, QStringLiteral("н.м³")},
        {240, QStringLiteral("мл/с")},
        // Special codes
        {250, QStringLiteral("не используется")},
        {251, QStringLiteral("нет единицы")},
        {252, QStringLiteral("неизвестно")},
        {253, QStringLiteral("специальное")},
    };
    return table;
}

QString get_unit_name(int code)
{
    const auto it = label_by_code().constFind(code);
    if (it == label_by_code().constEnd())
        return QStringLiteral("неизвестно (%1)").arg(code);
    return *it;
}

bool unit_code_known(int code)
{
    return label_by_code().contains(code);
}

std::optional<int> unit_code_for_label(const QString &label)
{
    static const QHash<QString, int> codes = [] {
        QHash<QString, int> map;
        for (const auto &[code, text] : unit_map())
            map.insert(text, code);
        return map;
    }();
    const auto it = codes.constFind(label);
    if (it == codes.constEnd())
        return std::nullopt;
    return *it;
}

const UnitGroups &electromag_unit_groups()
{
    static const UnitGroups groups = select_groups({"flow", "emflow", "volume", "mass", "temp", "current"});
    return groups;
}

const UnitGroups &vortex_unit_groups()
{
    static const UnitGroups groups = select_groups(
        {"flow", "emflow", "vortexflow", "vortexmassflow", "volume", "mass", "temp", "current"});
    return groups;
}

QStringList unit_names(const UnitGroups &groups, const QString &group)
{
    QStringList names;
    const std::vector<int> *codes = find_group(groups, group);
    if (!codes)
        return names;
    for (int code : *codes) {
        const auto it = label_by_code().constFind(code);
        if (it != label_by_code().constEnd())
            names.append(*it);
    }
    return names;
}
