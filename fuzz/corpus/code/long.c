		/* Returns early on a long condition; the first tab, byte 9, gives tab width 8. */
		if (someLongIdentifierName->member != otherValue && yetAnotherCondition(withArguments, andMore) || last) { return; }
