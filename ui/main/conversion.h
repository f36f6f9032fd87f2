#pragma once

// Lengths and weights for users who prefer imperial units. The person record keeps
// centimetres and grams; the editor shows feet and inches, pounds or whole kilograms.

struct FeetInches {
  int feet = 0;
  int inches = 0;
  bool operator==(const FeetInches&) const = default;
};

// The heights the person editor offers: centimetres in metric units, feet in imperial
// units. A member card holds the height in one byte, so no editor value may leave this range.
inline constexpr int MinHeightCm = 1;
inline constexpr int MaxHeightCm = 250;
inline constexpr int MinHeightFeet = 1;
inline constexpr int MaxHeightFeet = 8;

// (feet * 12 + inches) * 2.545, rounded to single precision, then truncated.
int FtInToCm(int feet, int inches);
// Whole feet, and the rest rounded to whole inches (12 inches carry into a foot).
FeetInches CmToFtIn(int centimetres);
// Rounded half up to the nearest 500 g.
int LbToGrams(int pounds);
// Rounded half up to a whole pound.
int GramsToLb(int grams);
// Whole kilograms, truncated: the metric weight shown.
int GramsToKg(int grams);
int KgToGrams(int kilograms);

// The height an imperial entry stores: FtInToCm held to MinHeightCm..MaxHeightCm, so that
// 8 ft 11 in never becomes a height the card cannot hold.
int ImperialHeightToCm(int feet, int inches);
