// Depth sounder range, read-outs and chart column (see depthsounder.h).
#include "screens/depthsounder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/random.h"
#include "base/runtimerand.h"

bool SonarRange::Update(f32 d, bool* bang) {
    bool change = !chosen;
    if (!change && !(range == 30.0f && d < 27.0f)) change = d > 0.9f * range || d < 0.45f * range;
    if (bang) *bang = false;
    if (!change) return false;
    if (bang) *bang = range != 0.0f;
    if (d < 27.0f) {
        range = 30.0f;
    } else {
        range = 60.0f;
        while (d > 0.9f * range) range += 30.0f;
    }
    chosen = true;
    return true;
}

std::string DepthReadoutText(f32 feet) {
    char text[32];
    if (feet < 10.0f) {
        const i32 whole = static_cast<i32>(feet);
        std::snprintf(text, sizeof text, "%d.%d:", whole, static_cast<i32>((feet - static_cast<f32>(whole)) * 10.0f));
    } else {
        std::snprintf(text, sizeof text, "%d:", static_cast<i32>(feet));
    }
    return text;
}

std::string TemperatureReadoutText(f32 degrees) {
    char text[32];
    const i32 whole = static_cast<i32>(degrees);
    std::snprintf(text, sizeof text, "%d.%d/", whole, static_cast<i32>((degrees - static_cast<f32>(whole)) * 10.0f));
    return text;
}

f32 SounderTemperature(i32 lakeTemperature, f32 boatX, f32 boatY, i32 day) {
    const f32 dayF = static_cast<f32>(day);
    return static_cast<f32>(lakeTemperature) + 2.5f * std::cos(0.01f * boatX + dayF) -
           2.5f * std::cos(0.01f * boatY + dayF);
}

bool NavEchoSampler::Pick(f32 x, f32 y, f32 activity, i32* size) {
    if (x == lastX && y == lastY) return false;
    lastX = x;
    lastY = y;
    const f32 a = activity * 2.0f;
    if (!(static_cast<f32>(RuntimeRand() % 4000) < a)) return false;
    if (size) *size = GetRandom() % 3;
    return true;
}

i32 StepChartScale(i32 s, f32 d) {
    if (0.45f * static_cast<f32>(s) > d && s > kChartStartScale) s /= 2;
    if (0.95f * static_cast<f32>(s) < d) s *= 2;
    return s;
}

i32 DrawChartColumn(u8* column, const ChartColumnInput& in) {
    const i32 h = in.height;
    if (h <= 0) return 0;
    std::fill(column, column + h, kChartBackground);
    if (in.scaleChanged)
        for (i32 y = 0; y < h; y += 3) column[y] = in.ink;
    const f32 p = static_cast<f32>(h - 12) / static_cast<f32>(std::max(in.scale, 1));
    const i32 b = static_cast<i32>(in.depthFeet * p) + 8;
    const f32 x = in.boatX, y = in.boatY;
    const i32 n = static_cast<i32>((std::cos(x * 0.03448276f) + std::cos(0.005f * y) + std::cos(0.01f * x) +
                                    std::cos(y * 0.027027028f) + 4.5f) *
                                   3.0f);
    for (i32 k = 0; k < n; ++k) {
        const bool set = RuntimeRand() % 100 < (36 - n) * 4 + 2 * k;
        if (set && b + k >= 0 && b + k < h) column[b + k] = in.ink;
    }
    if (in.coverHeight >= 0.0f) {
        const i32 run = static_cast<i32>((in.coverHeight + 0.5f) * p * 2.0f);
        for (i32 k = 1; k <= run; ++k) {
            const bool set = RuntimeRand() % 100 < 30;
            if (set && b - k >= 0 && b - k < h) column[b - k] = in.ink;
        }
    }
    return b;
}
