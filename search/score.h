// Scores of the search: signed centipawns from the view of the side to move. A side to move at search ply p that
// is mated scores p - MATE_VALUE; every score whose magnitude exceeds MATE_BOUND is a mate score; draws score 0.
#pragma once

constexpr int MATE_VALUE = 9999999;
constexpr int MATE_BOUND = 9999935;
constexpr int INF_SCORE = 9999999;
