/*
 * Only forwards the title to the base class; QGroupBox does all the rest.
 */
#include "widgets/QGroupBox1.h"

QGroupBox1::QGroupBox1(const QString &title) : QGroupBox(title, nullptr) {}

QGroupBox1::~QGroupBox1() = default;
