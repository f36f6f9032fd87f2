/*
 * Converts heights and weights between metric and imperial in plain arithmetic; rounding or
 * truncation can change a value on the way back.
 */
#include "ui/main/conversion.h"

#include <algorithm>

int FtInToCm(int feet, int inches) {
  const float centimetres = static_cast<float>((feet * 12 + inches) * 2.545);
  return static_cast<int>(centimetres);
}

FeetInches CmToFtIn(int centimetres) {
  FeetInches result;
  result.feet = static_cast<int>(centimetres * (1.0 / 30.48));
  result.inches = static_cast<int>((centimetres - result.feet * 30.48) * (1.0 / 2.54) + 0.5);
  // 182 cm gives 5 feet and 12.15, truncated to 12, so it becomes 6 ft 0 in.
  if (result.inches == 12) {
    ++result.feet;
    result.inches = 0;
  }
  return result;
}

// 150 lb: 68.35 * 2 truncates to 136, giving 68000 g.
int LbToGrams(int pounds) { return static_cast<int>(((pounds * 0.454) + 0.25) * 2) * 500; }

int GramsToLb(int grams) { return static_cast<int>(grams / 454.0 + 0.5); }

int GramsToKg(int grams) { return grams / 1000; }

int KgToGrams(int kilograms) { return kilograms * 1000; }

int ImperialHeightToCm(int feet, int inches) {
  return std::clamp(FtInToCm(feet, inches), MinHeightCm, MaxHeightCm);
}
