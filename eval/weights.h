// The tunable weights of the tapered evaluation: their ids, names, and the game phase and endgame scale that
// blend their middle-game and endgame values.
//
// Tables of weights are runs of consecutive ids. Piece-square tables hold 32 squares per piece: ranks 1..8 of
// files a..d (index (rank - 1) * 4 + file), from the owner's side of the board; files e..h read the mirror file
// (h as a, g as b, ...). Rank tables hold 8 entries by the rank seen from the owner's side (index 0 = rank 1).
#pragma once

#include <array>

// One tunable evaluation weight: its middle-game and endgame value in centipawns.
struct weight_pair {
  int mg;
  int eg;
};

constexpr int PSQT_SQUARES = 32;
constexpr int RANKS = 8;
// Mobility tables: one weight per number of squares a piece reaches (0 .. the most it can reach).
constexpr int KNIGHT_MOBILITY_COUNTS = 9;
constexpr int BISHOP_MOBILITY_COUNTS = 14;
constexpr int ROOK_MOBILITY_COUNTS = 15;
constexpr int QUEEN_MOBILITY_COUNTS = 28;

// Every tunable weight has an id; tables of weights (piece-square rows, mobility by count, passed pawn by rank)
// are runs of consecutive ids.
enum weight_id : int {
  // Material.
  PAWN_VALUE,
  KNIGHT_VALUE,
  BISHOP_VALUE,
  ROOK_VALUE,
  QUEEN_VALUE,
  // Piece-square tables (half boards, see above).
  PSQT_PAWN,
  PSQT_KNIGHT = PSQT_PAWN + PSQT_SQUARES,
  PSQT_BISHOP = PSQT_KNIGHT + PSQT_SQUARES,
  PSQT_ROOK = PSQT_BISHOP + PSQT_SQUARES,
  PSQT_QUEEN = PSQT_ROOK + PSQT_SQUARES,
  PSQT_KING = PSQT_QUEEN + PSQT_SQUARES,
  // Mobility by the number of squares reached.
  MOBILITY_KNIGHT = PSQT_KING + PSQT_SQUARES,
  MOBILITY_BISHOP = MOBILITY_KNIGHT + KNIGHT_MOBILITY_COUNTS,
  MOBILITY_ROOK = MOBILITY_BISHOP + BISHOP_MOBILITY_COUNTS,
  MOBILITY_QUEEN = MOBILITY_ROOK + ROOK_MOBILITY_COUNTS,
  // Passed pawns by rank: the base bonus, a free path to the promotion square, support by an own pawn, and per
  // square of distance of the own and of the enemy king to the square in front of the pawn.
  PASSED_PAWN = MOBILITY_QUEEN + QUEEN_MOBILITY_COUNTS,
  PASSED_FREE_PATH = PASSED_PAWN + RANKS,
  PASSED_SUPPORTED = PASSED_FREE_PATH + RANKS,
  PASSED_OWN_KING_DISTANCE = PASSED_SUPPORTED + RANKS,
  PASSED_ENEMY_KING_DISTANCE = PASSED_OWN_KING_DISTANCE + RANKS,
  // Pawn structure.
  PAWN_ISOLATED = PASSED_ENEMY_KING_DISTANCE + RANKS,
  PAWN_DOUBLED,
  PAWN_BACKWARD,
  PAWN_SUPPORTED,                          // by rank: defended by an own pawn
  PAWN_PHALANX = PAWN_SUPPORTED + RANKS,   // by rank: an own pawn beside it on the same rank
  // Pieces.
  BISHOP_PAIR = PAWN_PHALANX + RANKS,
  KNIGHT_OUTPOST,
  BISHOP_OUTPOST,
  ROOK_OPEN_FILE,
  ROOK_HALF_OPEN_FILE,
  ROOK_SEVENTH,
  QUEEN_SEVENTH,
  // King safety: per square of the enemy king's zone attacked, by attacker (counted from the second attacker
  // on), per safe check by the checking piece, pawn shelter and storm on the king's file and its neighbours.
  KING_ZONE_ATTACK_KNIGHT,
  KING_ZONE_ATTACK_BISHOP,
  KING_ZONE_ATTACK_ROOK,
  KING_ZONE_ATTACK_QUEEN,
  SAFE_CHECK_KNIGHT,
  SAFE_CHECK_BISHOP,
  SAFE_CHECK_ROOK,
  SAFE_CHECK_QUEEN,
  KING_SHELTER,                        // by rank of the nearest own pawn in front of the king; index 0 = none
  KING_STORM = KING_SHELTER + RANKS,   // by rank of the nearest enemy pawn in front of it; index 0 = none
  KING_OPEN_FILE = KING_STORM + RANKS,
  KING_HALF_OPEN_FILE,                 // no own pawn on the file, an enemy one
  // Threats.
  THREAT_PAWN_ON_PIECE,
  THREAT_MINOR_ON_MINOR,
  THREAT_MINOR_ON_ROOK,
  THREAT_ON_QUEEN,  // a queen attacked by a pawn, a minor piece or a rook
  HANGING_PIECE,    // a piece attacked and not defended
  // The side to move's bonus.
  TEMPO,
  // A passed pawn that the enemy king cannot catch (rule of the square) while the enemy has only king and pawns.
  PASSED_UNSTOPPABLE,
  WEIGHT_COUNT
};
static_assert(WEIGHT_COUNT == 362);

// A name for each id, for the tuner's output ("pawn_value", "knight_psqt_e4", "mobility_bishop_7", ...).
extern const std::array<const char*, WEIGHT_COUNT> weight_names;

// Game phase: PHASE_MAX with all minor and major pieces on the board, 0 with none (computed from non-pawn
// material: knights and bishops 1, rooks 2, queens 4).
constexpr int PHASE_MAX = 24;
// Endgame scale factor: SCALE_NORMAL leaves the endgame score as it is; drawish endings scale it down.
constexpr int SCALE_NORMAL = 64;
