#include "app/globals.h"

Game* GameInstance = nullptr;
Camera* CameraInstance = nullptr;
