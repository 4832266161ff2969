# SPDX-License-Identifier: MIT
include $(sort $(wildcard $(BR2_EXTERNAL_DO_BEFORE_APP_PATH)/package/*/*.mk))
