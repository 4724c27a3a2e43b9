/*
 * Pins the whole JSON text of the device list, so a changed order, key, name or count fails the
 * comparison.
 */
#include "enumerate/audio_devices.h"

#include <gtest/gtest.h>

using namespace vimlo;

TEST(AudioDevices, AreTheTwoFixedDefaults)
{
    EXPECT_EQ(serialize_audio_device_infos(list_audio_devices()).dump(),
        R"json([{"id":"default-output","name":"시스템 오디오 (기본 출력)","kind":"output","isDefault":true},)json"
        R"json({"id":"default-input","name":"마이크 (기본 입력)","kind":"input","isDefault":true}])json");
}
