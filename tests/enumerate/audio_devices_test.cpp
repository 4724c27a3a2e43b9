#include "enumerate/audio_devices.h"

#include <gtest/gtest.h>

using namespace vimlo;

TEST(AudioDevices, AreTheTwoFixedDefaults)
{
    EXPECT_EQ(serialize_audio_device_infos(list_audio_devices()).dump(),
        R"json([{"id":"default-output","isDefault":true,"kind":"output","name":"시스템 오디오 (기본 출력)"},)json"
        R"json({"id":"default-input","isDefault":true,"kind":"input","name":"마이크 (기본 입력)"}])json");
}
