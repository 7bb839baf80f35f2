/*
 * Passes the parent on to QObject, whose ownership rules then apply.
 */
#include "tbasetarget.h"

TBaseTarget::TBaseTarget(QObject* parent) : QObject(parent) {}

TBaseTarget::~TBaseTarget() = default;
